// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/gtk/engine/SiteData.h"

namespace tollaven {
namespace {

struct CleanStartCase {
  std::optional<std::string> value;
  bool kept;
};

// A public kiosk asked for a clean start must not keep a visitor's data
// because the operator wrote "yes" where "1" was documented.
TEST(SiteDataPlace, OnlyAnUnsetEmptyOrZeroCleanStartKeepsTheData) {
  const CleanStartCase cases[] = {
      {std::nullopt, true}, {"", true}, {"0", true}, {"1", false}, {"yes", false}, {"true", false}, {"00", false},
  };
  for (const CleanStartCase& c : cases) {
    const auto environment = [&c](const char* name) -> std::optional<std::string> {
      return std::string(name) == "TOLLAVEN_CLEAN_START" ? c.value : std::nullopt;
    };
    const SiteDataPlace place = SiteDataPlaceFor(environment, "/home/k/.local/share", "/home/k/.cache");
    EXPECT_EQ(place.kept, c.kept) << (c.value ? "\"" + *c.value + "\"" : "unset");
    if (place.kept) {
      EXPECT_EQ(place.dataFolder, "/home/k/.local/share/tollaven");
      EXPECT_EQ(place.cacheFolder, "/home/k/.cache/tollaven");
      EXPECT_EQ(place.cookieFile, "/home/k/.local/share/tollaven/cookies.sqlite");
    }
  }
}

}  // namespace
}  // namespace tollaven
