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

  control.Restore();
  ASSERT_EQ(settings.changes.size(), 1U);
  EXPECT_EQ(settings.changes[0].mode, FakeDisplaySettings::Mode(1280, 1024, 60, 32));
  EXPECT_EQ(settings.changes[0].lasting, Lasting::WhileTheServerRuns);

  // A mode that cannot be read is recorded as all zero.
  settings.current.reset();
  control.SaveResolution();
  EXPECT_EQ(control.originalMode.Width, 0);
  EXPECT_EQ(control.originalMode.Frequency, 0.0F);
}

TEST(DisplayModeControl, OriginalRequestIsWhatARestoreRequests) {
  FakeDisplaySettings settings;
  settings.current = FakeDisplaySettings::Mode(1024, 768, 75, 16);
  DisplayModeControl control(settings);
  control.SaveResolution();
  control.requestedMode = {800, 600, 32.0F, 60.0F};
  const ScreenMode request = control.OriginalRequest();
  control.Restore();
  ASSERT_EQ(settings.changes.size(), 1U);
  EXPECT_EQ(request, settings.changes[0].mode);
  EXPECT_EQ(request, FakeDisplaySettings::Mode(1024, 768, 75, 16));
}

// Whether it changes anything is the display's to decide: the mode in force
// is asked for like any other.
TEST(DisplayModeControl, RequestsEvenTheModeInForce) {
  FakeDisplaySettings settings;
  DisplayModeControl control(settings);
  control.SetResolution(1280, 1024, 32.0F, 60.0F);
  ASSERT_EQ(settings.changes.size(), 1U);
  EXPECT_EQ(settings.changes[0].mode.width, 1280);
}

TEST(DisplayModeControl, RoundsBitsAndRateHalfToEven) {
  const std::tuple<float, float, std::int64_t, std::int64_t> cases[] = {
      {16.5F, 59.5F, 16, 60}, {17.5F, 60.5F, 18, 60}, {15.4F, 74.6F, 15, 75}, {32767.0F, 0.0F, 32767, 0}};
  for (const auto& [bits, hz, sentBits, sentHz] : cases) {
    FakeDisplaySettings settings;
    DisplayModeControl control(settings);
    control.SetResolution(800, 600, bits, hz);
    ASSERT_EQ(settings.changes.size(), 1U);
    EXPECT_EQ(settings.changes[0].mode.bitsPerPixel, sentBits) << bits;
    EXPECT_EQ(settings.changes[0].mode.hz, sentHz) << hz;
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
  EXPECT_EQ(settings.changes[0].mode, ScreenMode{});
}

// A size the display lacks is said once, for a request; a restore or a
// request with no size says nothing.
TEST(DisplayModeControl, SaysOnceWhenTheDisplayHasNoModeOfTheRequestedSize) {
  struct Case {
    const char* name;
    ScreenMode recorded;  // the mode in force when start-up records it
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
    settings.noSuchMode = [&control](const ScreenMode& asked, const ScreenMode& inForce) {
      control.NoSuchMode(asked, inForce);
    };
    c.calls(control);
    EXPECT_FALSE(settings.changes.empty()) << "every call still makes its change request";
    EXPECT_EQ(said, c.said);
  }
}

// A display that is back gets the mode the site asked for, not one a
// restore has put back since, and not someone else's; that it went and that
// it came back is said where there is such a mode.
TEST(DisplayModeControl, ADisplayThatIsBackGetsTheSitesModeAgain) {
  const std::string lacking =
      "ignoring the resolution 1000x700: the display has no mode of that size; the display mode stays 1280x1024 at 60 "
      "Hz";
  struct Case {
    const char* name;
    std::function<void(DisplayModeControl&)> before;
    std::vector<ScreenMode> asked;  // when the display is back
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"the site's mode",
       [](DisplayModeControl& control) { control.SetResolution(1024, 768, 32.0F, 60.0F); },
       {FakeDisplaySettings::Mode(1024, 768, 60)},
       {"the display DP-1 is off or gone; 1024x768 at 60 Hz goes back on it when it is back",
        "the display DP-1 is back; asking for 1024x768 at 60 Hz again"}},
      {"the last of two requests",
       [](DisplayModeControl& control) {
         control.SetResolution(1024, 768, 32.0F, 60.0F);
         control.SetResolution(640, 480, 16.0F, 75.0F);
       },
       {FakeDisplaySettings::Mode(640, 480, 75, 16)},
       {"the display DP-1 is off or gone; 640x480 at 75 Hz goes back on it when it is back",
        "the display DP-1 is back; asking for 640x480 at 75 Hz again"}},
      {"a request a restore took back",
       [](DisplayModeControl& control) {
         control.SetResolution(1024, 768, 32.0F, 60.0F);
         control.Restore();
       },
       {},
       {}},
      {"no request", [](DisplayModeControl&) {}, {}, {}},
      {"a size the display lacks is said again",
       [](DisplayModeControl& control) { control.SetResolution(1000, 700, 32.0F, 60.0F); },
       {FakeDisplaySettings::Mode(1000, 700, 60)},
       {lacking, "the display DP-1 is off or gone; 1000x700 at 60 Hz goes back on it when it is back",
        "the display DP-1 is back; asking for 1000x700 at 60 Hz again", lacking}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDisplaySettings settings;
    std::vector<std::string> said;
    DisplayModeControl control(settings, [&said](const std::string& line) { said.push_back(line); });
    settings.noSuchMode = [&control](const ScreenMode& asked, const ScreenMode& inForce) {
      control.NoSuchMode(asked, inForce);
    };
    control.SaveResolution();
    c.before(control);
    settings.changes.clear();
    EXPECT_FALSE(control.OutputsChanged()) << "a change while the display stays on";
    settings.look = {PrimaryLook::Kind::Gone, "DP-1"};
    EXPECT_FALSE(control.OutputsChanged());
    EXPECT_TRUE(settings.changes.empty()) << "nothing is asked of a display that is not there, or of someone else's";
    settings.look = {PrimaryLook::Kind::Back, "DP-1"};
    EXPECT_TRUE(control.OutputsChanged());
    std::vector<ScreenMode> asked;
    for (const auto& change : settings.changes) asked.push_back(change.mode);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(said, c.said);
  }
}

TEST(ModeText, NamesTheModeThatStaysAsFarAsItIsKnown) {
  EXPECT_EQ(ModeStays(FakeDisplaySettings::Mode(1280, 1024, 60)), "the display mode stays 1280x1024 at 60 Hz");
  EXPECT_EQ(ModeStays(FakeDisplaySettings::Mode(1280, 1024, 0)), "the display mode stays 1280x1024");
  EXPECT_EQ(ModeStays(ScreenMode{}), "the display mode stays as it is");
}

}  // namespace
}  // namespace tollaven
