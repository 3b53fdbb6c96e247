// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "harness/PrivateBus.h"
#include "harness/Process.h"

namespace tollaven::harness {

// A real gnome-session (43, builtin session management, a session with no
// components) on a private session bus, with a private bus standing in for
// the system bus it insists on; in a folder of its own, everything ended and
// removed on destruction. Throws std::runtime_error when it does not come up.
class GnomeSession {
 public:
  GnomeSession();
  ~GnomeSession();
  GnomeSession(const GnomeSession&) = delete;
  GnomeSession& operator=(const GnomeSession&) = delete;

  // The session bus's address, where org.gnome.SessionManager is.
  const std::string& BusAddress() const { return sessionBus_->Address(); }
  // The session manager's own answer to IsInhibited(flags).
  bool IsInhibited(unsigned flags) const;
  std::string Log() const;

 private:
  std::string folder_;
  std::unique_ptr<PrivateBus> sessionBus_;
  std::unique_ptr<PrivateBus> systemBus_;  // standing in for the system bus
  std::unique_ptr<Process> manager_;
};

}  // namespace tollaven::harness
