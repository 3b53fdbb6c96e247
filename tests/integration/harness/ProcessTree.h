// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tollaven::harness {

// A process and all its descendants, read from /proc: the program and the
// browser's page and network processes it starts.
std::vector<pid_t> ProcessTree(pid_t root);

struct TreeMemory {
  long rssKiB = 0;
  long pssKiB = 0;
};
// Summed over the tree, from /proc/PID/smaps_rollup.
TreeMemory MemoryOf(const std::vector<pid_t>& processes);

// User plus system time of the processes, in seconds.
double CpuSecondsOf(const std::vector<pid_t>& processes);

bool IsAlive(pid_t pid);

// The NUL-separated strings of /proc/PID/cmdline or /proc/PID/environ.
std::vector<std::string> ProcStrings(pid_t pid, const std::string& file);
// The descendant of `root` running a program named `name`, if any.
std::optional<pid_t> Descendant(pid_t root, const std::string& name);
// The value of `variable` in the environment `pid` started with; empty when unset.
std::string EnvironmentOf(pid_t pid, const std::string& variable);

// Kills the browser's page processes below `root` with SIGKILL, as a crash
// ends them; returns how many were killed.
int KillPageProcesses(pid_t root);

}  // namespace tollaven::harness
