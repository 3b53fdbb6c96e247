// SPDX-License-Identifier: MIT
#include "platform/x11/ErrorTrap.h"

namespace tollaven {
namespace {

// Xlib's error handler is process-wide; this records errors of the one
// trapped connection and passes any other connection's errors on.
struct TrapState {
  Display* display = nullptr;
  XErrorHandler previous = nullptr;
  bool caught = false;
};
constinit TrapState trapState;

int TrapError(Display* display, XErrorEvent* event) {
  if (display == trapState.display) {
    trapState.caught = true;
    return 0;
  }
  return trapState.previous != nullptr ? trapState.previous(display, event) : 0;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  trapState = TrapState{display, nullptr, false};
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

}  // namespace tollaven
