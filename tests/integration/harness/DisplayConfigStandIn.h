// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tollaven::harness {

// org.gnome.Mutter.DisplayConfig played by the test on a bus of its own, for
// what a real Mutter cannot be made to do here: read its monitors again
// between a client's read and its apply (a monitor plugged in), so that the
// serial the apply carries is stale. It shows one monitor, LVDS1, at
// 1280x1024 with a 1024x768 mode; it answers the applies in turn with the
// `refusals` (each also reading the monitors again, so the serial moves
// on), then with success, and changes no mode.
class DisplayConfigStandIn {
 public:
  struct Refusal {
    std::string error;  // a D-Bus error name
    std::string message;
  };
  DisplayConfigStandIn(const std::string& busAddress, std::vector<Refusal> refusals);
  ~DisplayConfigStandIn();
  DisplayConfigStandIn(const DisplayConfigStandIn&) = delete;
  DisplayConfigStandIn& operator=(const DisplayConfigStandIn&) = delete;

  // The serial each apply carried, in order.
  std::vector<std::uint32_t> AppliedSerials() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tollaven::harness
