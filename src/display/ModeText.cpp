// SPDX-License-Identifier: MIT
#include "display/ModeText.h"

namespace tollaven {

std::string ModeName(std::uint32_t width, std::uint32_t height, std::uint32_t hz) {
  std::string name = std::to_string(width) + "x" + std::to_string(height);
  if (hz != 0) name += " at " + std::to_string(hz) + " Hz";
  return name;
}

std::string NoSuchModeReason(const DevMode& asked, const DevMode& inForce) {
  return "ignoring the resolution " + std::to_string(asked.dmPelsWidth) + "x" + std::to_string(asked.dmPelsHeight) +
         ": the display has no mode of that size; " + ModeStays(inForce);
}

std::string ModeStays(const DevMode& inForce) {
  if (inForce.dmPelsWidth == 0 || inForce.dmPelsHeight == 0) return "the display mode stays as it is";
  return "the display mode stays " + ModeName(inForce.dmPelsWidth, inForce.dmPelsHeight, inForce.dmDisplayFrequency);
}

}  // namespace tollaven
