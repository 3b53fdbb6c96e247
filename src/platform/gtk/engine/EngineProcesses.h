// SPDX-License-Identifier: MIT
#pragma once

// The browser engine's own processes, children of the kiosk: its page
// processes and its network process, and how one of them ended. The engine
// tells only that a page process is gone ("crashed", whatever ended it) and
// nothing of its network process but the loads that fail with it.
// Implemented: the processes are noted by their command names whenever the
// view asks (each document may come with a page process of its own); how a
// noted process ended is its wait status (ChildEnds) and, for SIGKILL,
// whether the kernel's out-of-memory killer sent it (OutOfMemoryKills); a
// page process in the engine's sandbox is the grandchild of the sandbox's
// launcher (bwrap, whose child runs it in a pid namespace of its own), and
// its end is the launcher's, which exits as its program did (128 + the
// signal that ended it).
// Not yet: a page process started and ended between two looks.

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <vector>

#include "platform/posix/OutOfMemoryKills.h"
#include "window/ProcessEnd.h"

namespace tollaven {

class EngineProcesses {
 public:
  // Notes the page and network processes running now.
  void Look();
  // How the page process the engine says has ended ended.
  ProcessEnd PageProcessEnd(WebKitWebProcessTerminationReason reason);
  // How a network process noted before ended, when one has.
  std::optional<ProcessEnd> NetworkProcessEnd();

 private:
  // A process of the engine's: the one the kiosk can wait for (the process
  // itself, or the sandbox's launcher it runs under) and its own pid.
  struct Watched {
    pid_t waited;
    pid_t own;
    bool sandboxed;
  };
  std::optional<ProcessEnd> EndOfOne(const std::vector<Watched>& processes);

  std::vector<Watched> pages_;
  std::vector<Watched> networks_;
  OutOfMemoryKills outOfMemory_;
};

}  // namespace tollaven
