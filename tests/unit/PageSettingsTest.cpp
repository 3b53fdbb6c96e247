// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "window/PageSettings.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;

// Feeds PageSettingsFrom an environment held in a map and checks both things that come back: the
// settings returned and the complaints added to the caller's vector. A usable value is taken
// silently; an unusable one leaves the default in place and adds one line naming the variable, the
// value, what is accepted and what applies instead. Since the vector is filled through a
// reference, the tests start a new one for each case they count.
PageSettings Read(const std::map<std::string, std::string>& variables, std::vector<std::string>& complaints) {
  return PageSettingsFrom(
      [&](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        // The optional is spelled out because a plain string and nullopt share no type the
        // conditional could take. A variable set to nothing is passed on as an empty string, not
        // as absent.
        return found != variables.end() ? std::optional<std::string>(found->second) : std::nullopt;
      },
      complaints);
}

TEST(PageSettings, UnsetOrEmptyMeansTheDefaults) {
  // "unset" is only a label for failure messages: in that round the map stays empty. In the other
  // round all five variables are present with empty values, and both must give the same defaults
  // without a complaint.
  for (const std::string& value : {std::string("unset"), std::string("")}) {
    std::map<std::string, std::string> variables;
    if (value.empty()) {
      for (const char* name : {"TOLLAVEN_DIALOG_TIMEOUT", "TOLLAVEN_RESPONSE_TIMEOUT", "TOLLAVEN_HUNG_PAGE_TIMEOUT",
                               "TOLLAVEN_FRAME_ERRORS", "TOLLAVEN_IDLE_RESET"}) {
        variables[name] = "";
      }
    }
    std::vector<std::string> complaints;
    const PageSettings settings = Read(variables, complaints);
    EXPECT_EQ(settings.dialogTimeout, 30s) << value;
    EXPECT_EQ(settings.responseTimeout, 30s) << value;
    EXPECT_EQ(settings.hungPageTimeout, 15s) << value;
    EXPECT_EQ(settings.frameErrors, FrameErrors::End) << value;
    EXPECT_EQ(settings.idleReset, 0s) << value << ": no idle reset unless asked for";
    EXPECT_TRUE(complaints.empty()) << value;
  }
}

// The bounds of a response and of a page's silence cannot be 0: nothing
// would ever load or answer in no time.
TEST(PageSettings, EachValueTakenOrNamedInOneLineWithWhatStays) {
  struct Case {
    const char* variable;
    const char* value;
    std::string complaint;  // empty: taken
  };
  // The lower bound differs by variable: 0 is refused for the response and hung-page timeouts but
  // taken for the dialog timeout and the idle reset. The two words for frame errors are matched
  // with their case, so "Ignore" is refused. In the last row the line break in the value is shown
  // as a space, which gives two spaces before "is" and keeps the complaint on one line.
  const Case cases[] = {
      {"TOLLAVEN_RESPONSE_TIMEOUT", "5", ""},
      {"TOLLAVEN_RESPONSE_TIMEOUT", "86400", ""},
      {"TOLLAVEN_RESPONSE_TIMEOUT", "0",
       "TOLLAVEN_RESPONSE_TIMEOUT=0 is not a whole number of seconds from 1 to 86400; each document waits 30 s for "
       "its response"},
      {"TOLLAVEN_HUNG_PAGE_TIMEOUT", "1", ""},
      {"TOLLAVEN_HUNG_PAGE_TIMEOUT", "2.5",
       "TOLLAVEN_HUNG_PAGE_TIMEOUT=2.5 is not a whole number of seconds from 1 to 86400; a page that stops "
       "answering ends the kiosk after 15 s"},
      {"TOLLAVEN_DIALOG_TIMEOUT", "0", ""},
      {"TOLLAVEN_IDLE_RESET", "0", ""},
      {"TOLLAVEN_IDLE_RESET", "1", ""},
      {"TOLLAVEN_IDLE_RESET", "2m",
       "TOLLAVEN_IDLE_RESET=2m is not a whole number of seconds from 0 to 86400; the kiosk does not start over when "
       "idle"},
      {"TOLLAVEN_IDLE_RESET", "86401",
       "TOLLAVEN_IDLE_RESET=86401 is not a whole number of seconds from 0 to 86400; the kiosk does not start over "
       "when idle"},
      {"TOLLAVEN_FRAME_ERRORS", "ignore", ""},
      {"TOLLAVEN_FRAME_ERRORS", "end", ""},
      {"TOLLAVEN_FRAME_ERRORS", "Ignore",
       "TOLLAVEN_FRAME_ERRORS=Ignore is neither end nor ignore; a frame that cannot be loaded ends the kiosk"},
      {"TOLLAVEN_FRAME_ERRORS", "1\n",
       "TOLLAVEN_FRAME_ERRORS=1  is neither end nor ignore; a frame that cannot be loaded ends the kiosk"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> complaints;
    Read({{c.variable, c.value}}, complaints);
    // Comparing whole vectors also fails when a value is complained about twice, or when one of
    // the variables left unset causes a complaint.
    EXPECT_EQ(complaints, c.complaint.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.complaint})
        << c.variable << "=" << c.value;
  }
  std::vector<std::string> complaints;
  // Every value differs from its default and no two durations are alike, so a variable stored in
  // the wrong field, or not read at all, shows up below.
  const PageSettings settings = Read({{"TOLLAVEN_RESPONSE_TIMEOUT", "5"},
                                      {"TOLLAVEN_HUNG_PAGE_TIMEOUT", "3"},
                                      {"TOLLAVEN_DIALOG_TIMEOUT", "7"},
                                      {"TOLLAVEN_FRAME_ERRORS", "ignore"},
                                      {"TOLLAVEN_IDLE_RESET", "120"}},
                                     complaints);
  EXPECT_EQ(settings.responseTimeout, 5s);
  EXPECT_EQ(settings.hungPageTimeout, 3s);
  EXPECT_EQ(settings.dialogTimeout, 7s);
  EXPECT_EQ(settings.frameErrors, FrameErrors::Ignore);
  EXPECT_EQ(settings.idleReset, 120s);
}

TEST(PageSettings, DialogTimeoutTakesWholeSecondsUpToADayElseTheDefaultWithAComplaint) {
  struct Case {
    const char* text;
    // The bound in force afterwards: the value itself when it is taken, otherwise the default of
    // 30 s.
    std::chrono::seconds bound;
    bool complaint;
  };
  // Only digits are accepted, so a sign, a fraction, a leading space or a unit is refused. Leading
  // zeros do not make a number octal: "0090" is 90 s. The last value is too large for 64 bits and
  // must be refused like 86401, not wrap round to some number within the range.
  const Case cases[] = {
      {nullptr, 30s, false},
      {"", 30s, false},
      {"0", 0s, false},
      {"5", 5s, false},
      {"86400", 86400s, false},
      {"0090", 90s, false},
      {"86401", 30s, true},
      {"-1", 30s, true},
      {"1.5", 30s, true},
      {" 5", 30s, true},
      {"5s", 30s, true},
      {"abc", 30s, true},
      {"99999999999999999999", 30s, true},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> variables;
    // A null text stands for a variable that is not set, and a std::string must not be assigned
    // from a null pointer.
    if (c.text != nullptr) variables["TOLLAVEN_DIALOG_TIMEOUT"] = c.text;
    std::vector<std::string> complaints;
    const PageSettings settings = Read(variables, complaints);
    const std::string name = c.text == nullptr ? "unset" : c.text;
    EXPECT_EQ(settings.dialogTimeout, c.bound) << name;
    // The table checks only whether there was a complaint; its wording is checked once, after the
    // loop.
    EXPECT_EQ(!complaints.empty(), c.complaint) << name;
  }
  std::vector<std::string> complaints;
  Read({{"TOLLAVEN_DIALOG_TIMEOUT", "abc"}}, complaints);
  EXPECT_EQ(complaints, std::vector<std::string>{"TOLLAVEN_DIALOG_TIMEOUT=abc is not a whole number of seconds from 0 "
                                                 "to 86400; script dialogs close after 30 s"});
}

}  // namespace
}  // namespace tollaven
