// SPDX-License-Identifier: MIT
#pragma once

// A site file's lines, from its bytes as they are read: what the site file
// is, whatever reads it from the disk (platform/posix/PosixSiteFiles).
// Implemented:
//  - lines end at LF, CR LF or a lone CR; a UTF-8 byte-order mark at the
//    start of the file is dropped;
//  - a file that starts with a UTF-16 byte-order mark (LE or BE, as Windows
//    editors save "Unicode") is read as UTF-16; any other as bytes, each line
//    as UTF-8 when it is valid UTF-8, else as Windows-1252 (SiteFileText).
//    Every line read is valid UTF-8;
//  - a line longer than kMaxLineBytes fails to read and ends the file there,
//    so a huge file is never read past what start-up uses (a UTF-16 line:
//    more than kMaxLineBytes / 2 code units);
//  - a read error fails the line being read and ends the file there.
// Not yet: UTF-16 without a byte-order mark, UTF-32, and legacy code pages
// other than Windows-1252.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "startup/SiteFiles.h"

namespace tollaven {

inline constexpr std::size_t kMaxLineBytes = 1024 * 1024;

class SiteFileLines : public LineSource {
 public:
  std::string ReadLine() override;
  bool AtEnd() override;

 protected:
  // Reads up to `size` bytes into `buffer`; 0 at the end of the file.
  // Throws on a read error.
  virtual std::size_t ReadBytes(char* buffer, std::size_t size) = 0;
  // Reads the byte-order mark, if any; a subclass calls it once it can read.
  void Start();

 private:
  enum class Encoding { Bytes, Utf16Le, Utf16Be };

  std::size_t buffered() const { return end_ - begin_; }
  [[noreturn]] void TooLong();
  std::string ReadByteLine();
  std::optional<char16_t> PeekUnit();
  std::u16string ReadUtf16Line();
  bool Fill();

  std::array<char, 64 * 1024> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  Encoding encoding_ = Encoding::Bytes;
  bool eof_ = false;
  bool ended_ = false;
};

}  // namespace tollaven
