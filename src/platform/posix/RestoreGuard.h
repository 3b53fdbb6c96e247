// SPDX-License-Identifier: MIT
#pragma once

// Puts the display mode back even when the program cannot: a small watcher
// process, tollaven-guard beside the program, started before the first mode
// change. The watcher waits for the end of a pipe whose other end only the
// program holds; when the program ends in any way (Escape, a crash,
// SIGKILL), the pipe closes and the watcher applies the recorded mode it was
// given, which changes nothing when the program already put it back. This
// is the program's side, which starts the watcher; the watcher's own wait
// is WatchAndRestore.
// Implemented: one watcher per process, started at the first Arm; the
// watcher ignores the terminal's and a supervisor's stop signals so that it
// outlives the program, and ends with the X server when that goes away; it
// keeps the display claim's pending-restore descriptor until it has put the
// mode back, so a new kiosk does not record the mode before that; a watcher
// that is missing or cannot start is reported once, and the program runs on.
// Not yet: a watcher that survives SIGKILL of its own process group.

#include <functional>
#include <string>

#include "display/DisplayClaim.h"
#include "display/ScreenMode.h"

namespace tollaven {

class RestoreGuard {
 public:
  // Receives one line without its line end; may be called from another thread.
  using Report = std::function<void(const std::string&)>;

  // `program` is the watcher to start; `claim`, when given, marks the
  // restore as pending until the watcher is done; `backendArgument`, when not
  // empty, goes first on the watcher's command line, so that it opens the
  // display the program runs on.
  explicit RestoreGuard(std::string program, DisplayClaim* claim = nullptr, Report report = ReportOnStandardError,
                        std::string backendArgument = {});
  RestoreGuard(const RestoreGuard&) = delete;
  RestoreGuard& operator=(const RestoreGuard&) = delete;

  // tollaven-guard beside the running program.
  static std::string ProgramBeside();
  static void ReportOnStandardError(const std::string& line);

  // Starts the watcher with `mode` to put back; later calls do nothing.
  // A watcher that cannot be started, or ends before it has connected to the
  // display, is reported (at once, or from a thread as soon as it ends);
  // the program's own restores remain.
  void Arm(const ScreenMode& mode);

 private:
  std::string program_;
  DisplayClaim* claim_;
  Report report_;
  std::string backendArgument_;
  bool armed_ = false;
  int pipe_ = -1;  // kept open, never written, until the process ends
};

}  // namespace tollaven
