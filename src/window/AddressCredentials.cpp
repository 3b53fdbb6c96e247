// SPDX-License-Identifier: MIT
#include "window/AddressCredentials.h"

#include "window/UriAuthority.h"

namespace tollaven {

std::string WithoutPassword(const std::string& uri) {
  const auto authority = AuthorityOf(uri);
  if (!authority || !authority->HasUserPart()) return uri;
  const std::size_t at = authority->hostStart - 1;
  const std::size_t colon = uri.find(':', authority->start);
  if (colon == std::string::npos || colon > at) return uri;
  return uri.substr(0, colon) + uri.substr(at);
}

}  // namespace tollaven
