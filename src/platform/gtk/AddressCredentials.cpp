// SPDX-License-Identifier: MIT
#include "platform/gtk/AddressCredentials.h"

namespace tollaven {

std::string WithoutPassword(const std::string& uri) {
  const std::size_t slashes = uri.find("://");
  if (slashes == std::string::npos) return uri;
  const std::size_t authority = slashes + 3;
  const std::size_t authorityEnd = uri.find_first_of("/?#", authority);
  const std::size_t at = uri.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd - 1);
  if (at == std::string::npos || at < authority) return uri;
  const std::size_t colon = uri.find(':', authority);
  if (colon == std::string::npos || colon > at) return uri;
  return uri.substr(0, colon) + uri.substr(at);
}

}  // namespace tollaven
