// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace tollaven {

// How a process ended, as its parent's wait status says.
struct ChildExit {
  bool signalled = false;  // ended by a signal, else exited
  int number = 0;          // the signal, or the exit status
};

// What ended one of the browser's processes, as far as the engine and the
// system tell.
struct ProcessEnd {
  enum class EngineSays {
    Crashed,              // the process is gone; the engine does not know why
    ExceededMemoryLimit,  // the engine ended it for the memory it used
    EndedByProgram,       // this program asked the engine to end it
  };
  EngineSays engine = EngineSays::Crashed;
  std::optional<ChildExit> exit;  // when the system told
  bool outOfMemoryKill = false;   // the kernel's out-of-memory killer ended it
};

// The cause for a line on standard error, `process` naming it, e.g. "the
// page process": "the page process crashed (SIGSEGV)", "the kernel's
// out-of-memory killer ended the page process".
std::string ProcessEndCause(const std::string& process, const ProcessEnd& end);

}  // namespace tollaven
