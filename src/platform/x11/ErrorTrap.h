// SPDX-License-Identifier: MIT
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace tollaven {

// Records the X errors of one connection for its lifetime, so that no error
// of that connection reaches the process-wide handler (Xlib's default ends
// the process); errors of any other connection are passed on as before. The
// destructor syncs first, so every request made meanwhile has reached the
// server and reported its errors here. One trap at a time.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Whether any request made so far under the trap failed.
  bool Caught() const;
  // The first error caught, as Xlib names it ("BadMatch (invalid parameter
  // attributes)"); empty when none was.
  std::string FirstError() const;

 private:
  Display* display_;
};

}  // namespace tollaven
