// SPDX-License-Identifier: MIT
#pragma once

// Site files on a POSIX file system.
// Implemented:
//  - Lookup finds plain files only (following symlinks); folders, devices,
//    FIFOs, sockets and dangling links are not found.
//  - Lines end at LF, CR LF or a lone CR; a UTF-8 byte-order mark at the
//    start of the file is dropped.
//  - A file that starts with a UTF-16 byte-order mark (LE or BE, as Windows
//    editors save "Unicode") is read as UTF-16; any other as bytes, each line
//    as UTF-8 when it is valid UTF-8, else as Windows-1252 (SiteFileText.h).
//    Every line read is valid UTF-8.
//  - A line longer than kMaxLineBytes fails to read and ends the file there,
//    so a huge file is never read past what start-up uses (a UTF-16 line:
//    more than kMaxLineBytes / 2 code units).
//  - Opening never blocks: the file is opened non-blocking and checked to
//    be a plain file before anything is read.
// Not yet:
//  - UTF-16 without a byte-order mark, UTF-32, and legacy code pages other
//    than Windows-1252.

#include <cstddef>
#include <memory>
#include <string>

#include "startup/SiteFiles.h"

namespace tollaven {

inline constexpr std::size_t kMaxLineBytes = 1024 * 1024;

class PosixSiteFiles : public SiteFiles {
 public:
  bool Lookup(const std::string& path) override;
  std::unique_ptr<LineSource> Open(const std::string& path) override;
};

}  // namespace tollaven
