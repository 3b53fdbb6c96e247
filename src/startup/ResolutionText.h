// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "display/DisplayMode.h"
#include "startup/FailurePolicy.h"
#include "startup/Text.h"

namespace tollaven {

// Reads "W x H [x Bits [x Hz]]" (the x in either case) into `requested`,
// field by field under the failure policy; bits and rate default to the
// recorded mode when left out. Returns whether the text held an "x", in
// which case the caller applies `requested`.
// When part of the text requests nothing, `ignored` (if given) gets the one
// line (without "tollaven: ") that names it and says why: a text without an
// "x", a width or height that is not a number of pixels, bits or a rate out
// of range (each leaves the mode as it is, `original`), or bits or a rate
// that are not numbers (the rest applies).
bool ParseResolution(Text resLine, const DisplayMode& original, DisplayMode& requested, FailurePolicy& policy,
                     std::string* ignored = nullptr);

}  // namespace tollaven
