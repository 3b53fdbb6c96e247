// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace tollaven {

// What start-up asks of the process it runs in. Texts are UTF-8 bytes.
class ProcessRuntime {
 public:
  virtual ~ProcessRuntime() = default;
  // The arguments after the program's name, joined by single spaces.
  virtual std::string CommandLine() = 0;
  // The folder that holds the program's executable, as the system reports it.
  virtual std::string AppFolder() = 0;
  // Writes "tollaven: " and `reason` as one line on standard error: why the
  // program is about to end with a status other than 0, or what of its
  // request it leaves undone (a resolution it ignores) or did not do for the
  // page (a file chooser, a download, a print it refused).
  virtual void Report(const std::string& reason) = 0;
  // Ends the process at once: no destructor or exit handler runs.
  virtual void Terminate(int status) = 0;
};

}  // namespace tollaven
