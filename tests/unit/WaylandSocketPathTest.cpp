// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/posix/LockFileDisplayClaim.h"

namespace tollaven {
namespace {

// The claim itself is tested beside the X server's, in DisplayClaimTest.
TEST(WaylandSocketPath, NameInTheRuntimeFolderOrAPathAsItIs) {
  EXPECT_EQ(WaylandSocketPath("wayland-1", "/run/user/1000"), "/run/user/1000/wayland-1");
  EXPECT_EQ(WaylandSocketPath(nullptr, "/run/user/1000"), "/run/user/1000/wayland-0");
  EXPECT_EQ(WaylandSocketPath("", "/run/user/1000"), "/run/user/1000/wayland-0");
  EXPECT_EQ(WaylandSocketPath("/tmp/x/wayland-5", "/run/user/1000"), "/tmp/x/wayland-5");
}

}  // namespace
}  // namespace tollaven
