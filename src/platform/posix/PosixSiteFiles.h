// SPDX-License-Identifier: MIT
#pragma once

// Site files on a POSIX file system: found and opened here, their lines
// read by SiteFileLines (src/startup/), which says what a site file's
// lines are.
// Implemented:
//  - Lookup finds plain files only (following symlinks); folders, devices,
//    FIFOs, sockets and dangling links are not found.
//  - Opening never blocks: the file is opened non-blocking and checked to
//    be a plain file before anything is read.
// Not yet: nothing known.

#include <memory>
#include <string>

#include "startup/SiteFileLines.h"
#include "startup/SiteFiles.h"

namespace tollaven {

class PosixSiteFiles : public SiteFiles {
 public:
  bool Lookup(const std::string& path) override;
  std::unique_ptr<LineSource> Open(const std::string& path) override;
};

}  // namespace tollaven
