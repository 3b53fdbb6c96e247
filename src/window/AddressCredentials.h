// SPDX-License-Identifier: MIT
#pragma once

// Passwords in addresses (`http://user:password@host/`), which an
// unattended screen uses to log in: never written where an operator's log
// keeps them.
// Implemented: the password of an address's authority (between the first
// `:` of the user part and the last `@` before the path, query or
// fragment) dropped with its colon; the user name stays, so the line still
// says who logged in.
// Not yet: passwords elsewhere in an address (a query string's own).

#include <string>

namespace tollaven {

// `uri` with no password in it; any other address as it is.
std::string WithoutPassword(const std::string& uri);

}  // namespace tollaven
