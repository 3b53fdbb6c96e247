// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tollaven::harness {

// Variables added to, or replacing those of, the inherited environment; one
// whose value is kUnset is removed from it.
using Environment = std::vector<std::pair<std::string, std::string>>;
inline const std::string kUnset{"\0unset", 6};  // no variable's value holds a NUL

// Statuses below follow the shell: the exit code, or 128 + the signal number.
struct RunResult {
  int status = -1;  // -1 when the command was killed for running too long
  bool timedOut = false;
  std::string out;
  std::string err;
};

// Runs argv (argv[0] looked up in PATH, no shell) to completion, stdin from
// /dev/null, stdout and stderr captured. Throws std::system_error when it
// cannot start.
RunResult Run(const std::vector<std::string>& argv, const Environment& env = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A child left running; ended with SIGTERM, then SIGKILL, on destruction.
class Process {
 public:
  // stdout and stderr go to outputPath. Throws std::system_error when the
  // child cannot start.
  explicit Process(const std::vector<std::string>& argv, const Environment& env = {},
                   const std::string& outputPath = "/dev/null");
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  // The status once the child has ended, nullopt while it is still running.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // Does nothing once the child has been reaped, so no recycled pid is hit.
  void Signal(int signalNumber);
  // SIGTERM, SIGKILL after `grace`; returns the status.
  int Stop(std::chrono::milliseconds grace = std::chrono::seconds(3));

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace tollaven::harness
