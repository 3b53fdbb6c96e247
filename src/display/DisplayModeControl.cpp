#include "display/DisplayModeControl.h"

#include "display/Rounding.h"

namespace tollaven {

void DisplayModeControl::SaveResolution() {
  DevMode current{};
  settings_.CurrentMode(current);
  originalMode.Width = static_cast<std::int32_t>(current.dmPelsWidth);
  originalMode.Height = static_cast<std::int32_t>(current.dmPelsHeight);
  originalMode.BitsPerPixel = static_cast<float>(current.dmBitsPerPel);
  originalMode.Frequency = static_cast<float>(current.dmDisplayFrequency);
}

void DisplayModeControl::SetResolution(const std::int32_t& width, const std::int32_t& height, const float& bitsPerPixel,
                                       const float& frequency) {
  for (int modeNumber = 0; settings_.EnumMode(modeNumber, devMode); ++modeNumber) {
  }
  devMode.dmFields = kModeFields;
  devMode.dmBitsPerPel = RoundHalfEven<std::int16_t>(bitsPerPixel);
  devMode.dmDisplayFrequency = static_cast<std::uint32_t>(RoundHalfEven<std::int32_t>(frequency));
  devMode.dmPelsWidth = static_cast<std::uint32_t>(width);
  devMode.dmPelsHeight = static_cast<std::uint32_t>(height);
  settings_.ChangeMode(devMode, CDS_UPDATEREGISTRY);
}

void DisplayModeControl::Restore() {
  SetResolution(originalMode.Width, originalMode.Height, originalMode.BitsPerPixel, originalMode.Frequency);
}

}  // namespace tollaven
