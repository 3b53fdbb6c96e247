// SPDX-License-Identifier: MIT
#include "platform/posix/PosixSiteFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "startup/SiteFileText.h"

namespace tollaven {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

struct ReadFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class PosixLineSource : public LineSource {
 public:
  explicit PosixLineSource(int fd) : fd_(fd) {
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

  std::string ReadLine() override {
    if (AtEnd()) throw ReadFailure("read past the end of the site file");
    return encoding_ == Encoding::Bytes ? LineAsUtf8(ReadByteLine()) : Utf16AsUtf8(ReadUtf16Line());
  }

  bool AtEnd() override {
    if (ended_) return true;
    return begin_ == end_ && !Fill();
  }

 private:
  enum class Encoding { Bytes, Utf16Le, Utf16Be };

  std::size_t buffered() const { return end_ - begin_; }

  void TooLong() {
    ended_ = true;
    throw ReadFailure("site file line too long");
  }

  std::string ReadByteLine() {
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
  std::optional<char16_t> PeekUnit() {
    while (buffered() < 2 && Fill()) {
    }
    if (buffered() == 0) return std::nullopt;
    if (buffered() == 1) return char16_t{0xFFFD};
    const auto first = static_cast<unsigned char>(buffer_[begin_]);
    const auto second = static_cast<unsigned char>(buffer_[begin_ + 1]);
    return static_cast<char16_t>(encoding_ == Encoding::Utf16Le ? first | (second << 8U) : (first << 8U) | second);
  }

  std::u16string ReadUtf16Line() {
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
  bool Fill() {
    if (eof_) return false;
    if (begin_ > 0) {
      std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
      end_ -= begin_;
      begin_ = 0;
    }
    if (end_ == buffer_.size()) return true;
    ssize_t got = 0;
    do {
      got = ::read(fd_.get(), buffer_.data() + end_, buffer_.size() - end_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      ended_ = true;
      throw ReadFailure(std::system_category().message(errno));
    }
    if (got == 0) {
      eof_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(got);
    return true;
  }

  FileDescriptor fd_;
  std::array<char, 64 * 1024> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  Encoding encoding_ = Encoding::Bytes;
  bool eof_ = false;
  bool ended_ = false;
};

}  // namespace

bool PosixSiteFiles::Lookup(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::unique_ptr<LineSource> PosixSiteFiles::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::system_category(), "cannot open site file");
  FileDescriptor guard(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw ReadFailure("site file is not a plain file");
  return std::make_unique<PosixLineSource>(guard.release());
}

}  // namespace tollaven
