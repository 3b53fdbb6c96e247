// SPDX-License-Identifier: MIT
// Any site file content: reading it as start-up does never crashes or
// hangs, and every line is valid UTF-8 without a line end, within what the
// line limit decodes to (a byte read as Windows-1252 is at most three bytes
// of UTF-8, a UTF-16 unit at most three).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/posix/PosixSiteFiles.h"
#include "startup/Text.h"

using namespace tollaven;

namespace {
constexpr std::size_t kMostDecodedBytesPerByte = 3;
constexpr std::size_t kMaxDecodedLineBytes = kMostDecodedBytesPerByte * kMaxLineBytes;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("site", 0);
  if (fd < 0) return 0;
  for (std::size_t written = 0; written < size;) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  PosixSiteFiles files;
  if (!files.Lookup(path)) std::abort();
  auto source = files.Open(path);
  std::size_t total = 0;
  for (int line = 0; line < 64 && !source->AtEnd(); ++line) {
    try {
      const std::string text = source->ReadLine();
      if (text.find_first_of("\r\n") != std::string::npos || text.size() > kMaxDecodedLineBytes) std::abort();
      if (!IsUtf8(text)) std::abort();
      total += text.size();
    } catch (const std::exception&) {
      if (!source->AtEnd()) std::abort();
    }
  }
  if (total > kMostDecodedBytesPerByte * size) std::abort();
  close(fd);
  return 0;
}
