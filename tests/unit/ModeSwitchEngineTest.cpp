// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "display/ModeSwitchEngine.h"
#include "fakes/FakeDisplayDriver.h"

namespace tollaven {
namespace {

using testing::FakeDisplayDriver;
using Kind = ApplyAnswer::Kind;

// Checks which display mode ModeSwitchEngine picks, what it asks of its driver and what it
// reports, without a real display. A Rig puts the engine over a FakeDisplayDriver; a test sets the
// driver's `reading`, `hindrance` or `answers`, sends requests through ChangeMode and compares the
// driver's call log and the lines caught from the hooks and the report. The log keeps its order,
// so it also shows that the engine reads, then asks why not, then applies. The engine remembers
// between requests what it has done and said, so the table tests build a fresh Rig for each case.
constexpr std::int64_t kMax = std::numeric_limits<std::uint32_t>::max();
constexpr Lasting kLasting = Lasting::WhileTheServerRuns;

// The depth is fixed at 32, as no outcome here turns on it. The 64-bit parameters let a case pass
// zero, negative numbers and kMax without narrowing.
ScreenMode Request(std::int64_t width, std::int64_t height, std::int64_t hz) { return {width, height, hz, 32}; }

PrimaryDisplay Listing(const char* name, std::vector<OutputMode> modes, std::size_t current = 0) {
  PrimaryDisplay display;
  display.name = name;
  display.modes = std::move(modes);
  display.current = current;
  // Read from `display.modes`, as `modes` has been moved from by now. at() throws when `current`
  // is past the list, so a list must hold at least one mode.
  display.inForce = display.modes.at(current);
  return display;
}

// A monitor as a real one lists its modes, 1920x1080 at 60 Hz in force.
PrimaryDisplay Monitor(std::size_t current = 0) {
  // The order matters: an outcome names a mode by its index here, so "apply #4" is 1280x1024 at
  // 60.02 Hz. A mode put in the middle shifts the expected numbers.
  return Listing("HDMI-A-1",
                 {{1920, 1080, 60.0},
                  {1920, 1080, 59.94},
                  {1920, 1080, 50.0},
                  {1280, 1024, 75.025},
                  {1280, 1024, 60.02},
                  {1024, 768, 60.004},
                  {1024, 768, 70.069}},
                 current);
}

// A 4K television's list, 3840x2160 at 60 Hz in force.
PrimaryDisplay Television() {
  // Rates that round alike stand next to each other, 24.0 before 23.976, so that the order of the
  // list decides between them.
  return Listing("HDMI-A-2", {{3840, 2160, 60.0},
                              {3840, 2160, 59.94},
                              {3840, 2160, 30.0},
                              {1920, 1080, 60.0},
                              {1920, 1080, 59.94},
                              {1920, 1080, 24.0},
                              {1920, 1080, 23.976},
                              {800, 600, 75.0},
                              {800, 600, 72.188},
                              {800, 600, 56.25},
                              {640, 480, 75.0},
                              {640, 480, 59.94}});
}

// A headless or nested output, which takes any size; 1280x1024 at 60 Hz.
PrimaryDisplay Headless() {
  PrimaryDisplay display = Listing("HEADLESS-1", {{1280, 1024, 60.0}});
  // With this set the one listed mode is no limit: a request is applied by its size and rate, as
  // in "apply 1024x768@75", not by an index.
  display.anySize = true;
  return display;
}

// The engine over a fake driver, with what it told its hooks and its report.
struct Rig {
  // The default is the fake's own monitor, not Monitor() above: it has 1280x1024 at 60 Hz in force
  // as #0 and 1024x768 at 60 Hz as #1. Passing std::nullopt means that no output is on.
  explicit Rig(std::optional<PrimaryDisplay> primary = FakeDisplayDriver::Monitor()) {
    // The hooks and the report hold `this`.
    auto owned = std::make_unique<FakeDisplayDriver>();
    // Taken before the engine becomes the owner; the pointer is good for as long as `engine`
    // lives.
    driver = owned.get();
    // There are two kinds of absence: an empty `primary` is an answer that no output is on, while
    // an empty `reading`, which some tests set with reset(), is no answer at all.
    driver->reading->primary = std::move(primary);
    ChangeHooks hooks;
    hooks.beforeFirstChange = [this] { ++firstChanges; };
    hooks.noSuchMode = [this](const ScreenMode& asked, const ScreenMode& inForce) {
      lacking.push_back(std::to_string(asked.width) + "x" + std::to_string(asked.height) + " keeps " +
                        std::to_string(inForce.width) + "x" + std::to_string(inForce.height) + "@" +
                        std::to_string(inForce.hz));
    };
    engine = std::make_unique<ModeSwitchEngine>(std::move(owned), std::move(hooks),
                                                [this](const std::string& line) { said.push_back(line); });
  }
  // What a request came to: the apply sent, "lacking", or "nothing".
  std::string Outcome(const ScreenMode& request) {
    // Both logs are emptied first, so the outcome is this request's alone even when a test reuses
    // the rig. `said` and `firstChanges` run on.
    driver->calls.clear();
    lacking.clear();
    engine->ChangeMode(request, kLasting);
    // Only the first apply is returned, so a second one after a stale answer would not show; the
    // test for that compares the whole log.
    for (const std::string& call : driver->calls) {
      if (call.starts_with("apply")) return call;
    }
    // "nothing" covers the mode in force as well as no output on.
    return lacking.empty() ? "nothing" : "lacking";
  }

  // With the copy operations deleted there is no implicit move either, so a Rig stays where it was
  // built and a loop over several goes by pointer.
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  FakeDisplayDriver* driver = nullptr;
  std::unique_ptr<ModeSwitchEngine> engine;
  int firstChanges = 0;
  std::vector<std::string> lacking;
  std::vector<std::string> said;
};

// The size must be listed exactly. Among its rates one that rounds to the asked number wins, the
// mode in force before the first listed; with none, the nearest wins. On Monitor() 1024x768 at 67
// gives #6, as 70.069 is 3.069 away and 60.004 is 6.996. 1920x1080 at 58 gives #1, as 59.94 is
// 1.94 away and 60 is 2. A rate of 0 matches none, so 50 is the nearest and #2 is taken.
TEST(ModeSwitchEngine, TakesAListedModeByRoundedRefreshElseTheNearestAndAsksNothingForTheModeInForce) {
  struct Case {
    const char* name;
    PrimaryDisplay display;
    ScreenMode request;
    // On a display of any size the outcome carries the request itself. A width of 16384 is taken
    // and 16385 is not. A rate has to fit a signed 32-bit number of millihertz: 2147484 Hz is
    // 2147484000 mHz, over 2147483647, so it counts as lacking.
    const char* outcome;
  };
  const Case cases[] = {
      {"size and rounded rate", Monitor(), Request(1280, 1024, 60), "apply #4"},
      {"another rate of that size", Monitor(), Request(1280, 1024, 75), "apply #3"},
      {"another rate of the size in force", Television(), Request(3840, 2160, 30), "apply #2"},
      {"the nearest rate of that size", Monitor(), Request(1024, 768, 67), "apply #6"},
      {"no rate asked: the nearest to none", Monitor(), Request(1920, 1080, 0), "apply #2"},
      {"the first of two that round alike is in force", Monitor(), Request(1920, 1080, 60), "nothing"},
      {"the mode in force wins a tie", Monitor(1), Request(1920, 1080, 60), "nothing"},
      {"of two that round alike, the first listed", Monitor(2), Request(1920, 1080, 60), "apply #0"},
      {"the nearest is the mode in force", Television(), Request(3840, 2160, 61), "nothing"},
      {"the nearest below the mode in force", Monitor(), Request(1920, 1080, 58), "apply #1"},
      {"of 24 and 23.976, the first listed", Television(), Request(1920, 1080, 24), "apply #5"},
      {"the nearest: 23.976 for 23", Television(), Request(1920, 1080, 23), "apply #6"},
      {"72.188 is 72", Television(), Request(800, 600, 72), "apply #8"},
      {"above every rate: the highest", Television(), Request(800, 600, 100), "apply #7"},
      {"59.94 is 60 where no 60 is listed", Television(), Request(640, 480, 60), "apply #11"},
      {"a listed size at the largest rate", Television(), Request(640, 480, kMax), "apply #10"},
      {"one listed mode: the nearest is the one in force", Listing("Virtual-0", {{1280, 1024, 60.0}}),
       Request(1280, 1024, 75), "nothing"},
      {"one listed mode: it is all there is", Listing("Virtual-0", {{1280, 1024, 60.0}}), Request(1024, 768, 60),
       "lacking"},
      {"a size the display lacks", Monitor(), Request(1234, 567, 60), "lacking"},
      {"a listed size turned on its side", Television(), Request(1080, 1920, 60), "lacking"},
      {"the largest numbers", Monitor(), Request(kMax, kMax, kMax), "lacking"},
      {"any size: a custom mode", Headless(), Request(1024, 768, 75), "apply 1024x768@75"},
      {"any size: no rate, the server's", Headless(), Request(800, 600, 0), "apply 800x600@0"},
      {"any size: the size in force", Headless(), Request(1280, 1024, 60), "nothing"},
      {"any size: the size in force, no rate", Headless(), Request(1280, 1024, 0), "nothing"},
      {"any size: the size in force at another rate", Headless(), Request(1280, 1024, 50), "apply 1280x1024@50"},
      {"any size: the largest", Headless(), Request(16384, 16384, 60), "apply 16384x16384@60"},
      {"any size: too wide", Headless(), Request(16385, 768, 60), "lacking"},
      {"any size: a rate beyond millihertz", Headless(), Request(1024, 768, 2147484), "lacking"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.display);
    EXPECT_EQ(rig.Outcome(c.request), c.outcome);
    // The report stays silent even for "lacking", which goes to the hook alone. The message is
    // evaluated only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(rig.said.empty()) << rig.said.front();
  }
}

TEST(ModeSwitchEngine, ASizeTheDisplayLacksIsToldWithTheModeInForceAndNoRequestOfNoSizeAsksAnything) {
  Rig rig(Monitor());
  EXPECT_EQ(rig.Outcome(Request(1000, 700, 60)), "lacking");
  EXPECT_EQ(rig.lacking, std::vector<std::string>{"1000x700 keeps 1920x1080@60"});
  // One side of zero is enough to make it a request of no size, and so are negative sides.
  for (const ScreenMode& request : {Request(0, 0, 0), Request(0, 768, 60), Request(-800, -600, 60)}) {
    rig.driver->calls.clear();
    // Called directly, since Outcome() would return "nothing" even if the engine had read the
    // display, and here not even a read is allowed.
    rig.engine->ChangeMode(request, kLasting);
    EXPECT_TRUE(rig.driver->calls.empty()) << "a restore of nothing recorded reads nothing";
  }
  // No output on: nothing to change, nothing to say.
  Rig dark(std::nullopt);
  EXPECT_EQ(dark.Outcome(Request(1024, 768, 60)), "nothing");
  EXPECT_TRUE(dark.said.empty());
  EXPECT_EQ(rig.firstChanges + dark.firstChanges, 0);
}

// Whatever the backend, one line says why the display stays as it is, once
// for each reason, and only for a request of a size.
TEST(ModeSwitchEngine, SaysOnceWhyNoChangeCanBeMade) {
  const Hindrance unavailable{Hindrance::Kind::Unavailable, "the compositor offers no output management"};
  const Hindrance forbidden{Hindrance::Kind::Forbidden, "changes are forbidden here"};
  struct Case {
    const char* name;
    bool answers;                                      // whether Read answers
    // An empty entry means that the driver names no hindrance in that round.
    std::vector<std::optional<Hindrance>> hindrances;  // before each round of requests
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"no server",
       false,
       {unavailable},
       {"the compositor offers no output management; the display mode stays as it is"}},
      {"forbidden", true, {forbidden}, {"changes are forbidden here; the display mode stays as it is"}},
      {"forbidden, then allowed, then forbidden again",
       true,
       {forbidden, std::nullopt, forbidden},
       {"changes are forbidden here; the display mode stays as it is"}},
      {"each reason once",
       true,
       {forbidden, unavailable},
       {"changes are forbidden here; the display mode stays as it is",
        "the compositor offers no output management; the display mode stays as it is"}},
      {"a server that does not answer, for no reason it knows", false, {std::nullopt}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (!c.answers) rig.driver->reading.reset();
    // One engine goes through all the rounds, so what it has said carries over: forbidden,
    // allowed, forbidden gives a single line, while a second reason gets its own.
    for (const auto& hindrance : c.hindrances) {
      rig.driver->hindrance = hindrance;
      // Two requests of a size in each round, so that a line said twice would show.
      for (const ScreenMode& request : {Request(0, 0, 0), Request(1024, 768, 60), Request(1024, 768, 75)}) {
        rig.engine->ChangeMode(request, kLasting);
      }
    }
    EXPECT_EQ(rig.said, c.said);
    // The case with an allowed round in the middle does apply a mode there, which runs the hook,
    // so the count is checked only for cases of one round.
    if (c.hindrances.size() == 1) {
      EXPECT_EQ(rig.firstChanges, 0) << "nothing was changed, so nothing needs putting back";
    }
  }
}

// Every backend's answer to an apply comes to the same few outcomes.
TEST(ModeSwitchEngine, ReadsAgainOnceWhenStaleAndSaysOneLineForARefusal) {
  const ApplyAnswer stale{Kind::Stale, "the serial went stale"};
  const ApplyAnswer refused{Kind::Refused, "KWin answered failed"};
  const ApplyAnswer silent{Kind::NoAnswer, "no answer from KWin within 5 s"};
  // "why not" is the driver being asked for a hindrance, which comes after the read and before the
  // apply.
  const std::vector<std::string> once = {"read", "why not", "apply #1"};
  // A stale answer repeats the whole round from the read on, not just the apply. A second stale
  // answer ends it, with no third round.
  const std::vector<std::string> twice = {"read", "why not", "apply #1", "read", "why not", "apply #1"};
  struct Case {
    const char* name;
    // Used up one for each apply; once they run out the fake answers that the mode was applied.
    std::vector<ApplyAnswer> answers;
    std::vector<std::string> calls;
    // A refusal, or staleness twice, tells which mode stays. After no answer the line claims
    // nothing about the mode in force, as the change may or may not have happened.
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"applied", {}, once, {}},
      {"stale, then applied", {stale}, twice, {}},
      {"stale twice",
       {stale, stale},
       twice,
       {"the display refused 1024x768 at 60 Hz (the serial went stale); the display mode stays 1280x1024 at 60 Hz"}},
      {"refused",
       {refused},
       once,
       {"the display refused 1024x768 at 60 Hz (KWin answered failed); the display mode stays 1280x1024 at 60 Hz"}},
      {"no answer",
       {silent},
       once,
       {"the display did not answer the change to 1024x768 at 60 Hz (no answer from KWin within 5 s)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.driver->answers = c.answers;
    rig.engine->ChangeMode(Request(1024, 768, 60), kLasting);
    EXPECT_EQ(rig.driver->calls, c.calls);
    EXPECT_EQ(rig.said, c.said);
    // The hook runs before the first apply, whatever the answer turns out to be, and the second
    // apply after a stale answer does not run it again.
    EXPECT_EQ(rig.firstChanges, 1);
  }
}

TEST(ModeSwitchEngine, RunsTheFirstChangesHookOnceAndTheEachChangeHookJustBeforeEveryApply) {
  Rig rig;
  // This is the fake's mode in force and the next size is one it lacks, so neither uses up the
  // first change.
  rig.engine->ChangeMode(Request(1280, 1024, 60), kLasting);
  rig.engine->ChangeMode(Request(1000, 700, 60), kLasting);
  EXPECT_EQ(rig.firstChanges, 0) << "the mode in force and a size the display lacks change nothing";
  // By position: the first change, no such mode, each change. The middle one is left empty
  // although 1000x700 is asked again below, so the engine has to cope with an unset hook.
  rig.engine->SetHooks({[&rig] { rig.driver->calls.emplace_back("first change"); }, {},
                        [&rig] { rig.driver->calls.emplace_back("change"); }});
  rig.driver->calls.clear();
  rig.engine->ChangeMode(Request(1024, 768, 60), kLasting);
  rig.engine->ChangeMode(Request(1000, 700, 60), kLasting);
  rig.engine->ChangeMode(Request(1280, 1024, 60), kLasting);
  // The first request runs both hooks. 1000x700 ends after its read, before "why not". The third
  // runs only the hook for each change, and it needs an apply because the fake shows 1024x768 as
  // the mode in force once that was applied.
  EXPECT_EQ(rig.driver->calls, (std::vector<std::string>{"read", "why not", "first change", "change", "apply #1", "read",
                                                         "read", "why not", "change", "apply #0"}));
}

TEST(ModeSwitchEngine, RecordsTheModeInForceWithTheDisplaysDepthAndPassesOnHowLongAChangeLasts) {
  Rig rig(Monitor(3));
  // Different from the 32 in Request(), so the recorded depth can only come from the reading. The
  // rate is recorded as a whole number, 75 for 75.025.
  rig.driver->reading->bitsPerPixel = 16;
  EXPECT_EQ(rig.engine->CurrentMode(), (ScreenMode{1280, 1024, 75, 16}));
  // Each request must differ from the mode in force, or no apply would reach the driver to carry
  // the duration.
  rig.engine->ChangeMode(Request(1024, 768, 60), Lasting::Saved);
  EXPECT_EQ(rig.driver->lasting, Lasting::Saved);
  rig.engine->ChangeMode(Request(1920, 1080, 50), Lasting::WhileTheServerRuns);
  EXPECT_EQ(rig.driver->lasting, Lasting::WhileTheServerRuns);

  // Nothing to record: no output on, a mode in force of no size, no answer.
  PrimaryDisplay unknown = Monitor();
  // The list and `current` stay, so it is the empty mode in force alone that leaves nothing to
  // record.
  unknown.inForce = {};
  Rig dark(std::nullopt);
  Rig blank(unknown);
  Rig silent;
  silent.driver->reading.reset();
  for (Rig* none : {&dark, &blank, &silent}) EXPECT_EQ(none->engine->CurrentMode(), std::nullopt);
}

// A television switched off and on, a monitor unplugged and plugged back:
// the output the last request went to, known by its name, is gone from
// being the primary, then back as the primary. Each step is what the server
// shows at one look ("-" no output on, "?" no answer), or a request.
TEST(ModeSwitchEngine, ThePrimaryGoesAndComesBackWhenTheOutputOfTheLastRequestDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // "DP-1": a look with that primary; "ask": a request
    // One entry for each look; requests add none.
    std::vector<std::string> looks;  // what each look found: "", "gone X", "back X"
  };
  // After "ask" the output followed is DP-1, the fake's monitor. Once it is gone, HDMI-1 is no
  // news, since it is not the output asked. A look with no answer leaves the state as it was, so
  // DP-1 after "?" is still told as back. Before any request there is no name to follow: the loss
  // is told with an empty name and whichever output appears counts as the return.
  const Case cases[] = {
      {"off and on", {"ask", "DP-1", "-", "DP-1", "DP-1"}, {"", "gone DP-1", "back DP-1", ""}},
      {"another output the primary meanwhile", {"ask", "HDMI-1", "DP-1"}, {"gone DP-1", "back DP-1"}},
      {"another output stays the primary", {"ask", "-", "HDMI-1", "HDMI-1"}, {"gone DP-1", "", ""}},
      {"no answer is no news", {"ask", "-", "?", "DP-1"}, {"gone DP-1", "", "back DP-1"}},
      {"off when asked", {"-ask", "DP-1"}, {"back DP-1"}},
      {"before any request, whichever output", {"-", "HDMI-1"}, {"gone ", "back HDMI-1"}},
      {"a mode changed while it stays on", {"ask", "DP-1", "DP-1"}, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    std::vector<std::string> looks;
    for (const std::string& step : c.steps) {
      if (step == "ask" || step == "-ask") {
        // Only the primary goes; the driver still answers.
        if (step == "-ask") rig.driver->reading->primary.reset();
        rig.engine->ChangeMode(Request(1024, 768, 60), kLasting);
        continue;
      }
      // A new reading for each look, as a "?" before may have emptied it and the primary is set
      // through it below.
      rig.driver->reading = DisplayReading{};
      if (step == "?") {
        rig.driver->reading.reset();
      } else if (step != "-") {
        PrimaryDisplay shown = FakeDisplayDriver::Monitor();
        // Only the name differs between the outputs shown, so the engine can tell them apart by
        // nothing else.
        shown.name = step;
        rig.driver->reading->primary = shown;
      }
      const PrimaryLook look = rig.engine->LookAtPrimary();
      looks.push_back(look.kind == PrimaryLook::Kind::Same   ? ""
                      : look.kind == PrimaryLook::Kind::Gone ? "gone " + look.output
                                                             : "back " + look.output);
    }
    EXPECT_EQ(looks, c.looks);
  }
}

}  // namespace
}  // namespace tollaven
