// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "harness/Process.h"

namespace tollaven::harness {

// A message bus of the test's own (dbus-daemon --session), ended on
// destruction; it has come up once it accepts connections. Throws
// std::runtime_error when it does not come up.
class PrivateBus {
 public:
  // Listening in a folder of its own, removed on destruction.
  PrivateBus();
  // Listening at `socketPath`, in a folder the caller keeps.
  explicit PrivateBus(const std::string& socketPath);
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // The D-Bus address, "unix:path=...".
  const std::string& Address() const { return address_; }

 private:
  void Start(const std::string& socketPath);

  std::string ownFolder_;  // empty when the caller gave the place
  std::string address_;
  std::unique_ptr<Process> daemon_;
};

}  // namespace tollaven::harness
