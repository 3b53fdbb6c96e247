// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <csignal>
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
// The processes, any user's, whose environment holds `entry` ("NAME=VALUE"):
// whatever a program started, however far removed, when it was started with a
// variable of its own.
std::vector<pid_t> ProcessesCarrying(const std::string& entry);

// The browser's page processes below `root`.
std::vector<pid_t> PageProcesses(pid_t root);

// Ends the browser's page processes below `root` with `signal` (SIGKILL as
// the kernel's out-of-memory killer ends them, SIGSEGV as a crash does),
// sent again until each is gone: the engine's first SIGSEGV handler lets a
// process sent one from outside go on. Returns how many ended so.
int KillPageProcesses(pid_t root, int signal = SIGKILL);

}  // namespace tollaven::harness
