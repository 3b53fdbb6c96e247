// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace tollaven {

// The display-settings record the program fills and hands to the display
// service. Only these five fields are read or written by the program.
struct DevMode {
  std::uint32_t dmFields = 0;
  std::int16_t dmBitsPerPel = 0;
  std::uint32_t dmPelsWidth = 0;
  std::uint32_t dmPelsHeight = 0;
  std::uint32_t dmDisplayFrequency = 0;
};

inline constexpr std::uint32_t DM_BITSPERPEL = 0x40000;
inline constexpr std::uint32_t DM_PELSWIDTH = 0x80000;
inline constexpr std::uint32_t DM_PELSHEIGHT = 0x100000;
inline constexpr std::uint32_t DM_DISPLAYFREQUENCY = 0x400000;
inline constexpr std::uint32_t kModeFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;

// The record of a whole mode, every field marked.
inline DevMode ModeRecord(std::uint32_t width, std::uint32_t height, std::uint32_t hz, std::int16_t bits = 32) {
  DevMode record;
  record.dmFields = kModeFields;
  record.dmBitsPerPel = bits;
  record.dmPelsWidth = width;
  record.dmPelsHeight = height;
  record.dmDisplayFrequency = hz;
  return record;
}

// Apply at once and keep as the display's lasting setting.
inline constexpr unsigned CDS_UPDATEREGISTRY = 1;

}  // namespace tollaven
