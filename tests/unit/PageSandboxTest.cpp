// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/gtk/engine/PageAddress.h"
#include "platform/gtk/engine/PageSandbox.h"

namespace tollaven {
namespace {

struct FolderCase {
  const char* address;  // as a site file's first line gives it
  std::optional<std::string> folder;
};

// What a page's process may read follows the address the kiosk loads: the
// local page's own folder, never all of /, nothing for a page of a server.
TEST(PageSandbox, ALocalPageMayReadItsOwnFolderAndNothingElse) {
  const FolderCase cases[] = {
      {"/srv/board/index.html", "/srv/board"},
      {"\"/srv/Tafel Ä/index.html\"", "/srv/Tafel Ä"},
      {"file:///srv/board/index.html?slide=2#top", "/srv/board"},
      {"file://localhost/srv/board/index.html", "/srv/board"},
      {"/index.html", "/index.html"},
      {"file://fileserver/share/index.html", std::nullopt},
      {"www.example.org/board/index.html", std::nullopt},
      {"http://10.0.0.5:8080/srv/board/index.html", std::nullopt},
      {"about:blank", std::nullopt},
  };
  for (const FolderCase& c : cases) {
    EXPECT_EQ(ReadableFolderFor(PageAddressUri(c.address)), c.folder) << c.address;
  }
}

struct SwitchCase {
  std::optional<std::string> value;
  bool off;
};

// The engine reads its switch so: any value but "0", the empty one too.
TEST(PageSandbox, TheEnginesSwitchTurnsItOffForAnyValueButZero) {
  const SwitchCase cases[] = {{std::nullopt, false}, {"0", false}, {"1", true}, {"", true}, {"yes", true}};
  for (const SwitchCase& c : cases) {
    const auto environment = [&c](const char* name) -> std::optional<std::string> {
      return std::string(name) == "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS" ? c.value : std::nullopt;
    };
    EXPECT_EQ(SandboxTurnedOff(environment), c.off) << (c.value ? "\"" + *c.value + "\"" : "unset");
  }
}

}  // namespace
}  // namespace tollaven
