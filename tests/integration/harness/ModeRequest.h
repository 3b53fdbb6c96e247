// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/DevMode.h"

namespace tollaven::harness {

// The record the program hands the display to ask for a mode.
inline DevMode ModeRequest(std::uint32_t width, std::uint32_t height, std::uint32_t hz, std::int16_t bits = 32) {
  return ModeRecord(width, height, hz, bits);
}

// "1024x768@60", for traces and messages.
inline std::string DescribeMode(const DevMode& mode) {
  return std::to_string(mode.dmPelsWidth) + "x" + std::to_string(mode.dmPelsHeight) + "@" +
         std::to_string(mode.dmDisplayFrequency);
}

}  // namespace tollaven::harness
