// SPDX-License-Identifier: MIT
#include "platform/x11/ErrorTrap.h"

#include <array>

namespace tollaven {
namespace {

// Xlib's error handler is process-wide; this records errors of the one
// trapped connection and passes any other connection's errors on.
struct TrapState {
  Display* display = nullptr;
  XErrorHandler previous = nullptr;
  bool caught = false;
  unsigned char firstCode = 0;
};
constinit TrapState trapState;

int TrapError(Display* display, XErrorEvent* event) {
  if (display == trapState.display) {
    if (!trapState.caught) trapState.firstCode = event->error_code;
    trapState.caught = true;
    return 0;
  }
  return trapState.previous != nullptr ? trapState.previous(display, event) : 0;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  trapState = TrapState{display, nullptr, false, 0};
  trapState.previous = XSetErrorHandler(&TrapError);
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(trapState.previous);
  trapState = TrapState{};
}

bool ErrorTrap::Caught() const {
  XSync(display_, False);
  return trapState.caught;
}

std::string ErrorTrap::FirstError() const {
  if (!Caught()) return {};
  std::array<char, 128> text{};
  XGetErrorText(display_, trapState.firstCode, text.data(), static_cast<int>(text.size()));
  return text.data();
}

}  // namespace tollaven
