// SPDX-License-Identifier: MIT
#include "startup/SiteFileLines.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "startup/SiteFileText.h"

namespace tollaven {
namespace {

struct ReadFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

void SiteFileLines::Start() {
  while (!eof_ && buffered() < 3 && Fill()) {
  }
  const std::string_view start(buffer_.data() + begin_, buffered());
  if (start.starts_with("\xEF\xBB\xBF")) {
    begin_ += 3;
  } else if (start.starts_with("\xFF\xFE")) {
    encoding_ = Encoding::Utf16Le;
    begin_ += 2;
  } else if (start.starts_with("\xFE\xFF")) {
    encoding_ = Encoding::Utf16Be;
    begin_ += 2;
  }
}

std::string SiteFileLines::ReadLine() {
  if (AtEnd()) throw ReadFailure("read past the end of the site file");
  return encoding_ == Encoding::Bytes ? LineAsUtf8(ReadByteLine()) : Utf16AsUtf8(ReadUtf16Line());
}

bool SiteFileLines::AtEnd() {
  if (ended_) return true;
  return begin_ == end_ && !Fill();
}

void SiteFileLines::TooLong() {
  ended_ = true;
  throw ReadFailure("site file line too long");
}

std::string SiteFileLines::ReadByteLine() {
  std::string line;
  while (true) {
    if (begin_ == end_ && !Fill()) return line;
    const std::string_view chunk(buffer_.data() + begin_, buffered());
    const std::size_t stop = chunk.find_first_of("\r\n");
    const std::size_t take = stop == std::string_view::npos ? chunk.size() : stop;
    if (line.size() + take > kMaxLineBytes) TooLong();
    line.append(chunk.substr(0, take));
    begin_ += take;
    if (stop == std::string_view::npos) continue;
    const char terminator = buffer_[begin_++];
    if (terminator == '\r' && (begin_ < end_ || Fill()) && buffer_[begin_] == '\n') ++begin_;
    return line;
  }
}

// The next code unit, left unread; nullopt at the end of the file. A lone
// last byte is half a unit, which no text can hold.
std::optional<char16_t> SiteFileLines::PeekUnit() {
  while (buffered() < 2 && Fill()) {
  }
  if (buffered() == 0) return std::nullopt;
  if (buffered() == 1) return char16_t{0xFFFD};
  const auto first = static_cast<unsigned char>(buffer_[begin_]);
  const auto second = static_cast<unsigned char>(buffer_[begin_ + 1]);
  return static_cast<char16_t>(encoding_ == Encoding::Utf16Le ? first | (second << 8U) : (first << 8U) | second);
}

std::u16string SiteFileLines::ReadUtf16Line() {
  std::u16string line;
  for (std::optional<char16_t> unit = PeekUnit(); unit; unit = PeekUnit()) {
    begin_ += std::min<std::size_t>(2, buffered());
    if (*unit == u'\n') break;
    if (*unit == u'\r') {
      if (PeekUnit() == u'\n') begin_ += 2;
      break;
    }
    if ((line.size() + 1) * 2 > kMaxLineBytes) TooLong();
    line.push_back(*unit);
  }
  return line;
}

// Reads more bytes after the unread ones, moved to the front; false at the
// end of the file.
bool SiteFileLines::Fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) return true;
  std::size_t got = 0;
  try {
    got = ReadBytes(buffer_.data() + end_, buffer_.size() - end_);
  } catch (...) {
    ended_ = true;
    throw;
  }
  if (got == 0) {
    eof_ = true;
    return false;
  }
  end_ += got;
  return true;
}

}  // namespace tollaven
