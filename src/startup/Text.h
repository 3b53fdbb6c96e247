// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tollaven {

// Texts are held as sequences of Unicode code points. Bytes that are not
// valid UTF-8 are kept as U+DC80..U+DCFF, so that any command line or file
// line survives the round trip through Text unchanged.
using Text = std::u32string;

struct TextFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Text FromUtf8(std::string_view bytes);
std::string ToUtf8(const Text& text);

bool IsUtf8(std::string_view bytes);
// C0 controls (line ends included), DEL and C1 controls.
bool IsControlCharacter(char32_t c);
// `bytes` as one line of valid UTF-8 for standard error: each byte that is
// not part of valid UTF-8, and each control character (C0, DEL, C1: line
// ends included), written as "\xNN" (C1 as "\u0085"); everything else as it is.
std::string PrintableLine(std::string_view bytes);

Text Upper(const Text& text);
// Removes space characters at both ends (other white space stays).
Text TrimBlanks(const Text& text);
// The first `count` characters (all of a shorter text); throws for a negative count.
Text Left(const Text& text, long count);
// The last `count` characters (all of a shorter text).
Text Right(const Text& text, std::size_t count);
// Where `what` first occurs, counting the first character as 1 (the command
// line's `pos` counts so); 0, a position no character has, when it does not
// occur.
std::size_t OneBasedPosition(const Text& text, const Text& what);
// Replaces every occurrence, left to right, without rescanning what was put in.
Text ReplaceAll(const Text& text, const Text& what, const Text& with);

}  // namespace tollaven
