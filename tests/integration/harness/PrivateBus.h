// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "harness/Process.h"

namespace tollaven::harness {

// A session bus of the test's own (dbus-daemon) listening at `socketPath`,
// ended on destruction. Throws std::runtime_error when it does not come up.
class PrivateBus {
 public:
  explicit PrivateBus(const std::string& socketPath);
  // The D-Bus address, "unix:path=...".
  const std::string& Address() const { return address_; }

 private:
  std::string address_;
  std::unique_ptr<Process> daemon_;
};

}  // namespace tollaven::harness
