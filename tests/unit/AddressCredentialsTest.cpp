// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "window/AddressCredentials.h"

namespace tollaven {
namespace {

TEST(AddressCredentials, DropsThePasswordAndKeepsTheRest) {
  const struct {
    const char* uri;
    const char* shown;
  } cases[] = {
      {"http://user:secret@intranet/board", "http://user@intranet/board"},
      {"https://user:secret@intranet:8443/board?x=1#top", "https://user@intranet:8443/board?x=1#top"},
      {"http://user:p%40ss:w@intranet", "http://user@intranet"},
      {"http://user:a@b@intranet/", "http://user@intranet/"},  // as typed, the last @ ends it
      {"http://:secret@intranet/", "http://@intranet/"},
      {"http://user@intranet/", "http://user@intranet/"},
      {"http://intranet:8080/board", "http://intranet:8080/board"},
      {"http://intranet/mail?to=a:b@c", "http://intranet/mail?to=a:b@c"},
      {"http://intranet/#a:b@c", "http://intranet/#a:b@c"},
      {"http://[::1]:8080/", "http://[::1]:8080/"},
      {"mailto:desk@example.org", "mailto:desk@example.org"},
      {"/srv/board/index.html", "/srv/board/index.html"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutPassword(c.uri), c.shown) << c.uri;
}

}  // namespace
}  // namespace tollaven
