// SPDX-License-Identifier: MIT
#pragma once

// The process run-time on Linux.
// Implemented:
//  - the command line: the arguments after the program's name joined by single spaces;
//  - the program's folder: the folder of /proc/self/exe, so a symlink to the
//    program resolves to where the binary really is;
//  - reports: one write(2) of the whole line on the program's own standard
//    error (OwnStandardError), so lines from the page processes, where they
//    share it, never cut into it; always one line of
//    valid UTF-8, whatever it quotes (see PrintableLine);
//  - immediate termination with _exit: no destructor or exit handler runs.
// Not yet:
//  - a fallback for systems without /proc (the folder is then empty).

#include <string>
#include <vector>

#include "startup/ProcessRuntime.h"

namespace tollaven {

// The folder of /proc/self/exe, without a trailing separator ("/" stays).
std::string ProgramFolder();

class PosixProcessRuntime : public ProcessRuntime {
 public:
  PosixProcessRuntime(int argc, const char* const* argv);
  std::string CommandLine() override;
  std::string AppFolder() override;
  void Report(const std::string& reason) override;
  void Terminate(int status) override;

 private:
  std::vector<std::string> arguments_;
};

}  // namespace tollaven
