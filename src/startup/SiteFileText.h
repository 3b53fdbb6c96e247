// SPDX-License-Identifier: MIT
#pragma once

// How the bytes of a site file's lines become text (UTF-8), for files as
// Linux and Windows editors save them.
// Implemented:
//  - a line of valid UTF-8 is taken as it is;
//  - any other line is read as Windows-1252 (what Western European Windows
//    editors save as "ANSI"), so every byte is a character and none reaches
//    the browser or a message raw; its five unassigned bytes become the C1
//    controls of the same number, as Windows reads them;
//  - UTF-16 code units (a file with a UTF-16 byte-order mark), a surrogate
//    without its pair as U+FFFD.
// Not yet: other legacy code pages (Central European 1250, Cyrillic 1251,
// ...): their lines read as Windows-1252 too.

#include <string>
#include <string_view>

namespace tollaven {

std::string LineAsUtf8(std::string_view bytes);

std::string Utf16AsUtf8(std::u16string_view units);

}  // namespace tollaven
