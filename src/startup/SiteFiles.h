// SPDX-License-Identifier: MIT
#pragma once

// Site files: plain text in `sites/` below the program's folder, line 1 the
// page address, line 2 an optional resolution. Which file a command line
// names: LaunchTarget; which lines start-up reads: StartupSequence; what a
// line is (line ends, byte-order marks, encodings): SiteFileLines and
// SiteFileText; the file system's side: platform/posix/PosixSiteFiles.

#include <memory>
#include <string>

namespace tollaven {

// An open site file, read line by line. Line ends are not part of a line.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line; throws at the end of the file or on a read error.
  virtual std::string ReadLine() = 0;
  virtual bool AtEnd() = 0;
};

class SiteFiles {
 public:
  virtual ~SiteFiles() = default;
  // True when `path` names a plain file (not a folder, device or pipe).
  virtual bool Lookup(const std::string& path) = 0;
  // Opens `path` for reading by lines; throws when it cannot be opened.
  virtual std::unique_ptr<LineSource> Open(const std::string& path) = 0;
};

}  // namespace tollaven
