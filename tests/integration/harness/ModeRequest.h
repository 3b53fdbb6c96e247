// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/DevMode.h"
#include "display/DisplaySettings.h"

namespace tollaven::harness {

// The record the program hands a display adapter to ask for a mode.
inline DevMode ModeRequest(std::uint32_t width, std::uint32_t height, std::uint32_t hz, std::int16_t bits = 32) {
  return ModeRecord(width, height, hz, bits);
}

// "1024x768@60", for traces and messages.
inline std::string DescribeMode(const DevMode& mode) {
  return std::to_string(mode.dmPelsWidth) + "x" + std::to_string(mode.dmPelsHeight) + "@" +
         std::to_string(mode.dmDisplayFrequency);
}

// What a display adapter writes on standard error for a restore of nothing
// recorded (a request of no size: no word is due), then two requests of a
// size, as an adapter that cannot change modes is asked them.
inline std::string SaidToRequestsUnrecordedAndTwoSizes(DisplaySettings& settings) {
  testing::internal::CaptureStderr();
  settings.ChangeMode(ModeRequest(0, 0, 0), CDS_UPDATEREGISTRY);
  settings.ChangeMode(ModeRequest(1024, 768, 60), CDS_UPDATEREGISTRY);
  settings.ChangeMode(ModeRequest(800, 600, 60), CDS_UPDATEREGISTRY);
  return testing::internal::GetCapturedStderr();
}

}  // namespace tollaven::harness
