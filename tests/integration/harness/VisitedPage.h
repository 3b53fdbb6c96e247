// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace tollaven::harness {

// A page of a site that tells the local server its name, its history's
// length and its scale: when it loads ("/report?loaded&page=a&length=1&scale=1.0"),
// whenever a visitor zooms it ("zoomed&..."), touches it ("touched&..."),
// moves the pointer over it ("moved&..."), presses a key on it ("key&...")
// and, a moment after the last finger has left, once more ("lifted&...").
// `head` and `body` are the page's own; the body fills the screen in one colour.
std::string VisitedPage(const std::string& name, const std::string& head, const std::string& body);

}  // namespace tollaven::harness
