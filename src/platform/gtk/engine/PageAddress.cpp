// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/PageAddress.h"

#include <glib.h>

#include <memory>
#include <stdexcept>
#include <string_view>

namespace tollaven {
namespace {

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};

// The URL standard strips the same characters from both ends.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

// Without its blank ends, and without one pair of double quotes around the
// whole of it (Windows' "Copy as path" puts them there).
std::string_view Unwrapped(std::string_view text) {
  text = Trimmed(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = Trimmed(text.substr(1, text.size() - 2));
  return text;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the scheme name `text` starts with, colon excluded; 0 when
// it starts with none.
std::size_t SchemeLength(std::string_view text) {
  if (text.empty() || !IsAsciiLetter(text.front())) return 0;
  std::size_t at = 1;
  while (at < text.size() &&
         (IsAsciiLetter(text[at]) || IsAsciiDigit(text[at]) || text[at] == '+' || text[at] == '-' || text[at] == '.')) {
    ++at;
  }
  return at < text.size() && text[at] == ':' ? at : 0;
}

// `localhost:8080/x`: what looks like a scheme is a host, and a port follows.
bool StartsWithPort(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && IsAsciiDigit(text[digits])) ++digits;
  return digits > 0 && (digits == text.size() || text.find_first_of("/?#", digits) == digits);
}

std::string PercentEncodeInvalidUtf8(std::string_view text) {
  std::string out;
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    const gchar* validEnd = nullptr;
    g_utf8_validate(at, end - at, &validEnd);
    out.append(at, validEnd);
    at = validEnd;
    if (at < end) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(*at++);
      out += '%';
      out += kHex[byte >> 4U];
      out += kHex[byte & 0xFU];
    }
  }
  return out;
}

std::string FileUri(std::string_view path) {
  GError* error = nullptr;
  const std::unique_ptr<gchar, GFreeDeleter> uri(g_filename_to_uri(std::string(path).c_str(), nullptr, &error));
  if (!uri) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  return uri.get();
}

}  // namespace

std::string PageAddressUri(const std::string& text) {
  const std::string_view address = Unwrapped(text);
  if (address.empty()) return {};
  if (address.front() == '/') return FileUri(address);
  const std::size_t scheme = SchemeLength(address);
  if (scheme > 0 && !StartsWithPort(address.substr(scheme + 1))) return PercentEncodeInvalidUtf8(address);
  return "http://" + PercentEncodeInvalidUtf8(address);
}

std::string LocalPathHint(const std::string& text) {
  const std::string_view address = Unwrapped(text);
  if (address.size() >= 3 && IsAsciiLetter(address[0]) && address[1] == ':' &&
      (address[2] == '\\' || address[2] == '/')) {
    return "a local file needs an absolute path here, not a Windows one";
  }
  const std::size_t scheme = SchemeLength(address);
  if (address.empty() || address.front() == '/' || (scheme > 0 && !StartsWithPort(address.substr(scheme + 1)))) {
    return {};
  }
  constexpr const char* kRelative = "a local file needs an absolute path";
  for (const std::string_view start : {"./", "../", ".\\", "..\\"}) {
    if (address.starts_with(start)) return kRelative;
  }
  if (address == "." || address == "..") return kRelative;
  std::string first(address.substr(0, address.find_first_of("/?#")));
  for (char& c : first) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  static constexpr std::string_view kFileEndings[] = {".htm", ".html", ".xhtml", ".shtml", ".svg",  ".xml",
                                                      ".txt", ".pdf",  ".php",   ".asp",   ".aspx", ".jsp"};
  for (const std::string_view ending : kFileEndings) {
    if (first.ends_with(ending)) return kRelative;
  }
  return {};
}

}  // namespace tollaven
