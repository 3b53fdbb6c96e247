// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/DisplayDriver.h"

namespace tollaven::testing {

// A display driver that records what the engine asks of it ("read",
// "why not", "apply #2", "apply 1024x768@75") and answers as set. An
// applied switch becomes the mode in force of the next read.
class FakeDisplayDriver : public DisplayDriver {
 public:
  // What Read gives; nullopt: the server does not answer.
  std::optional<DisplayReading> reading = DisplayReading{Monitor(), 32};
  // What the applies are answered, in turn; Applied once they run out.
  std::vector<ApplyAnswer> answers;
  std::optional<Hindrance> hindrance;
  std::vector<std::string> calls;
  Lasting lasting = Lasting::WhileTheServerRuns;  // the last apply's

  // A monitor listing 1280x1024 at 60 Hz (in force), 1024x768 at 60 and 75 Hz.
  static PrimaryDisplay Monitor() {
    PrimaryDisplay monitor;
    monitor.name = "DP-1";
    monitor.modes = {{1280, 1024, 60.0}, {1024, 768, 60.0}, {1024, 768, 75.0}};
    monitor.current = 0;
    monitor.inForce = monitor.modes[0];
    return monitor;
  }

  std::optional<DisplayReading> Read() override {
    calls.emplace_back("read");
    return reading;
  }
  ApplyAnswer Apply(const ModeSwitch& change) override {
    if (change.listed) {
      calls.push_back("apply #" + std::to_string(*change.listed));
    } else {
      calls.push_back("apply " + std::to_string(change.mode.width) + "x" + std::to_string(change.mode.height) + "@" +
                      std::to_string(static_cast<int>(change.mode.hz)));
    }
    lasting = change.lasting;
    ApplyAnswer answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.erase(answers.begin());
    }
    if (answer.kind == ApplyAnswer::Kind::Applied && reading && reading->primary) {
      reading->primary->current = change.listed;
      reading->primary->inForce = change.mode;
    }
    return answer;
  }
  std::optional<Hindrance> WhyNot() override {
    calls.emplace_back("why not");
    return hindrance;
  }
};

}  // namespace tollaven::testing
