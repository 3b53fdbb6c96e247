// SPDX-License-Identifier: MIT
#pragma once

// Whether the kernel's out-of-memory killer ended a process of the kiosk's.
// It ends its victim with SIGKILL, as kill -9 does; what tells them apart is
// what the kernel keeps: its log names each process the killer ends, and the
// memory controller of a control group counts the kills among its processes.
// Implemented:
//  - the kernel log (/dev/kmsg) from construction on, where this process
//    may read it (root, or kernel.dmesg_restrict=0): its lines name the pid;
//  - the count of the kiosk's own control group (cgroup v2 memory.events,
//    v1 memory.oom_control), readable by everyone: a kill among the kiosk's
//    processes since the count was last taken (Recount);
//  - nothing where neither is there: no process is said to be killed so.
// Not yet: a page process in a control group of its own.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

class OutOfMemoryKills {
 public:
  OutOfMemoryKills();
  ~OutOfMemoryKills();
  OutOfMemoryKills(const OutOfMemoryKills&) = delete;
  OutOfMemoryKills& operator=(const OutOfMemoryKills&) = delete;

  // Takes the control group's count anew, e.g. when a new page process is seen.
  void Recount();
  // Whether the killer has ended `pid` since construction (the kernel log),
  // or, where that log cannot be read, any of the kiosk's processes since the
  // last count. Meant for a process that ended on SIGKILL.
  bool Ended(pid_t pid);

 private:
  std::optional<long> Count() const;

  int kernelLog_ = -1;
  std::vector<std::string> counters_;
  std::optional<long> counted_;
};

// The files that count the kiosk's control group's out-of-memory kills, from
// /proc/self/cgroup and /proc/self/mountinfo as given.
std::vector<std::string> KillCounterFiles(std::string_view cgroups, std::string_view mountinfo);
// The kills a memory.events or memory.oom_control file counts ("oom_kill N").
std::optional<long> KillsCounted(std::string_view counter);
// Whether a record of the kernel log says the out-of-memory killer ended `pid`.
bool LogNamesKill(std::string_view record, pid_t pid);

}  // namespace tollaven
