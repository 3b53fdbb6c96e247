// SPDX-License-Identifier: MIT
#pragma once

// A Wayland connection of its own to KWin's output protocols: every
// kde_output_device_v2 with its modes (objects, in the compositor's order),
// the mode in force, enabled state and place; kde_output_order_v1's ranking;
// and one kind of configuration through kde_output_management_v2, which sets
// one output's mode and nothing else. The rules of what to set live in
// KdeOutputDriver.
//
// Implemented: devices and modes appearing and going while it runs; every
// wait bounded (2 s for a query, 5 s for a configuration's answer).
// Not yet: any other property of a configuration (KWin keeps what a
// configuration does not name).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/HeadModes.h"

namespace tollaven {

class KdeOutputDevices {
 public:
  enum class Answer { Applied, Failed, NoAnswer };

  // Connects to `socket` (a name in XDG_RUNTIME_DIR or an absolute path), or
  // as WAYLAND_DISPLAY says when null, and reads the devices.
  explicit KdeOutputDevices(const char* socket);
  ~KdeOutputDevices();
  KdeOutputDevices(const KdeOutputDevices&) = delete;
  KdeOutputDevices& operator=(const KdeOutputDevices&) = delete;

  // Whether the compositor offers output devices and their management, and
  // the connection holds.
  bool Usable() const;
  // Reads what the compositor has said since (a bounded round trip); false
  // when it did not answer.
  bool Refresh();
  // The devices as the program's rules see them, in the compositor's order.
  std::vector<HeadState> Outputs() const;
  // Output names, priority 1 first; empty when the compositor sends none.
  const std::vector<std::string>& Order() const;
  // One configuration: output number `output` (of Outputs()) takes its mode
  // number `mode`; nothing else is named. Waits for the compositor's answer.
  Answer SetMode(std::size_t output, std::size_t mode);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace tollaven
