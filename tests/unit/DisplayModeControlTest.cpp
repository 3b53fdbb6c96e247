// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/DisplayModeControl.h"
#include "display/ModeText.h"
#include "display/Rounding.h"
#include "fakes/FakeDisplaySettings.h"

namespace tollaven {
namespace {

using testing::FakeDisplaySettings;

TEST(DisplayModeControl, RecordsTheCurrentModeAndRestoresExactlyIt) {
  FakeDisplaySettings settings;
  DisplayModeControl control(settings);
  control.SaveResolution();
  EXPECT_EQ(control.originalMode.Width, 1280);
  EXPECT_EQ(control.originalMode.Height, 1024);
  EXPECT_EQ(control.originalMode.BitsPerPixel, 32.0F);
  EXPECT_EQ(control.originalMode.Frequency, 60.0F);
  EXPECT_EQ(settings.enumCalls, 0) << "recording uses a fresh record, not the enumeration";

  control.Restore();
  ASSERT_EQ(settings.changes.size(), 1U);
  const DevMode& sent = settings.changes[0].record;
  EXPECT_EQ(sent.dmFields, 0x5C0000U);
  EXPECT_EQ(sent.dmPelsWidth, 1280U);
  EXPECT_EQ(sent.dmPelsHeight, 1024U);
  EXPECT_EQ(sent.dmBitsPerPel, 32);
  EXPECT_EQ(sent.dmDisplayFrequency, 60U);
  EXPECT_EQ(settings.changes[0].flags, CDS_UPDATEREGISTRY);
}

TEST(DisplayModeControl, OriginalRecordIsWhatARestoreRequests) {
  FakeDisplaySettings settings;
  settings.current = FakeDisplaySettings::Mode(1024, 768, 75, 16);
  DisplayModeControl control(settings);
  control.SaveResolution();
  control.requestedMode = {800, 600, 32.0F, 60.0F};
  const DevMode record = control.OriginalRecord();
  control.Restore();
  ASSERT_EQ(settings.changes.size(), 1U);
  const DevMode& sent = settings.changes[0].record;
  EXPECT_EQ(record.dmFields, sent.dmFields);
  EXPECT_EQ(record.dmPelsWidth, 1024U);
  EXPECT_EQ(record.dmPelsHeight, sent.dmPelsHeight);
  EXPECT_EQ(record.dmBitsPerPel, sent.dmBitsPerPel);
  EXPECT_EQ(record.dmDisplayFrequency, 75U);
}

TEST(DisplayModeControl, EnumeratesAllModesThenRequestsEvenTheModeInForce) {
  FakeDisplaySettings settings;
  DisplayModeControl control(settings);
  control.SetResolution(1280, 1024, 32.0F, 60.0F);
  EXPECT_EQ(settings.enumCalls, 4) << "modes 0..2, then the failing call";
  ASSERT_EQ(settings.changes.size(), 1U);
  EXPECT_EQ(settings.changes[0].record.dmPelsWidth, 1280U);
}

TEST(DisplayModeControl, RoundsBitsAndRateHalfToEven) {
  const std::tuple<float, float, std::int16_t, std::uint32_t> cases[] = {
      {16.5F, 59.5F, 16, 60}, {17.5F, 60.5F, 18, 60}, {15.4F, 74.6F, 15, 75}, {32767.0F, 0.0F, 32767, 0}};
  for (const auto& [bits, hz, sentBits, sentHz] : cases) {
    FakeDisplaySettings settings;
    DisplayModeControl control(settings);
    control.SetResolution(800, 600, bits, hz);
    ASSERT_EQ(settings.changes.size(), 1U);
    EXPECT_EQ(settings.changes[0].record.dmBitsPerPel, sentBits) << bits;
    EXPECT_EQ(settings.changes[0].record.dmDisplayFrequency, sentHz) << hz;
  }
}

TEST(DisplayModeControl, ValuesThatDoNotFitFailBeforeAnyChange) {
  const std::pair<float, float> cases[] = {{40000.0F, 60.0F}, {-40000.0F, 60.0F}, {32.0F, 3e9F}, {32.0F, NAN}};
  for (const auto& [bits, hz] : cases) {
    FakeDisplaySettings settings;
    DisplayModeControl control(settings);
    EXPECT_THROW(control.SetResolution(800, 600, bits, hz), RoundingFailure) << bits << " " << hz;
    EXPECT_TRUE(settings.changes.empty());
  }
}

TEST(DisplayModeControl, RestoreBeforeRecordingAsksForAllZero) {
  FakeDisplaySettings settings;
  DisplayModeControl control(settings);
  control.Restore();
  ASSERT_EQ(settings.changes.size(), 1U);
  const DevMode& sent = settings.changes[0].record;
  EXPECT_EQ(sent.dmPelsWidth, 0U);
  EXPECT_EQ(sent.dmPelsHeight, 0U);
  EXPECT_EQ(sent.dmBitsPerPel, 0);
  EXPECT_EQ(sent.dmDisplayFrequency, 0U);
}

// A size the display lacks is said once, for a request; a restore or a
// request with no size says nothing.
TEST(DisplayModeControl, SaysOnceWhenTheDisplayHasNoModeOfTheRequestedSize) {
  struct Case {
    const char* name;
    DevMode recorded;  // the mode in force when start-up records it
    std::function<void(DisplayModeControl&)> calls;
    std::vector<std::string> said;
  };
  const auto request = [](std::int32_t width, std::int32_t height) {
    return [=](DisplayModeControl& control) { control.SetResolution(width, height, 32.0F, 60.0F); };
  };
  const Case cases[] = {
      {"a size the display lacks",
       FakeDisplaySettings::Mode(1280, 1024, 60),
       request(1000, 700),
       {"ignoring the resolution 1000x700: the display has no mode of that size; the display mode stays 1280x1024 at "
        "60 Hz"}},
      {"a size it has", FakeDisplaySettings::Mode(1280, 1024, 60), request(1024, 768), {}},
      {"the mode in force", FakeDisplaySettings::Mode(1280, 1024, 60), request(1280, 1024), {}},
      {"no width: start-up names the text", FakeDisplaySettings::Mode(1280, 1024, 60), request(0, 768), {}},
      {"no height", FakeDisplaySettings::Mode(1280, 1024, 60), request(1024, 0), {}},
      {"a negative size", FakeDisplaySettings::Mode(1280, 1024, 60), request(-800, -600), {}},
      {"a restore before the mode is recorded: all zero",
       FakeDisplaySettings::Mode(1280, 1024, 60),
       [](DisplayModeControl& control) { control.Restore(); },
       {}},
      {"a restore of a recorded mode the display lacks",
       FakeDisplaySettings::Mode(1000, 700, 60),
       [](DisplayModeControl& control) {
         control.SaveResolution();
         control.Restore();
       },
       {}},
      {"a request after a restore, and a restore after it",
       FakeDisplaySettings::Mode(1280, 1024, 0),
       [](DisplayModeControl& control) {
         control.Restore();
         control.SetResolution(1000, 700, 32.0F, 60.0F);
         control.Restore();
       },
       {"ignoring the resolution 1000x700: the display has no mode of that size; the display mode stays 1280x1024"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDisplaySettings settings;
    settings.current = c.recorded;
    std::vector<std::string> said;
    DisplayModeControl control(settings, [&said](const std::string& line) { said.push_back(line); });
    settings.noSuchMode = [&control](const DevMode& asked, const DevMode& inForce) {
      control.NoSuchMode(asked, inForce);
    };
    c.calls(control);
    EXPECT_FALSE(settings.changes.empty()) << "every call still makes its change request";
    EXPECT_EQ(said, c.said);
  }
}

TEST(ModeText, NamesTheModeThatStaysAsFarAsItIsKnown) {
  EXPECT_EQ(ModeStays(FakeDisplaySettings::Mode(1280, 1024, 60)), "the display mode stays 1280x1024 at 60 Hz");
  EXPECT_EQ(ModeStays(FakeDisplaySettings::Mode(1280, 1024, 0)), "the display mode stays 1280x1024");
  EXPECT_EQ(ModeStays(DevMode{}), "the display mode stays as it is");
}

}  // namespace
}  // namespace tollaven
