// SPDX-License-Identifier: MIT
#include "harness/PrivateBus.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "harness/Text.h"
#include "harness/Waits.h"

namespace tollaven::harness {

using namespace std::chrono_literals;

PrivateBus::PrivateBus(const std::string& socketPath) : address_("unix:path=" + socketPath) {
  const std::string log = socketPath + ".log";
  daemon_ = std::make_unique<Process>(
      std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_},
      Environment{}, log);
  const bool up = WaitUntil([&] { return std::filesystem::exists(socketPath) || daemon_->Wait(0ms).has_value(); }, 15s);
  if (!up || daemon_->Wait(0ms)) throw std::runtime_error("no session bus came up:\n" + ReadText(log));
}

}  // namespace tollaven::harness
