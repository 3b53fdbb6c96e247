// SPDX-License-Identifier: MIT
#pragma once

// Where the parts of an address's authority are, as the address is written:
// `scheme://[user[:password]@]host[:port]`, up to its path, query or
// fragment. Positions only: the text stays as it is, for the reason lines
// that name it.

#include <cstddef>
#include <optional>
#include <string>

namespace tollaven {

struct UriAuthority {
  std::size_t start = 0;      // just after "://"
  std::size_t end = 0;        // at the path, query or fragment, or the address's end
  std::size_t hostStart = 0;  // after the last '@' of the authority; `start` without one
  bool HasUserPart() const { return hostStart != start; }
};

// nullopt for an address without "://".
std::optional<UriAuthority> AuthorityOf(const std::string& uri);

}  // namespace tollaven
