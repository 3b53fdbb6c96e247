// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "harness/XServer.h"
#include "platform/posix/LockFileDisplayClaim.h"
#include "platform/x11/XSelectionDisplayClaim.h"
#include "support/ClaimHolder.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;
using Outcome = DisplayClaim::Outcome;

// A compositor's runtime folder of its own, with the path its socket would have.
class SocketFolder {
 public:
  SocketFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tollaven-claim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~SocketFolder() { std::filesystem::remove_all(path_); }
  SocketFolder(const SocketFolder&) = delete;
  SocketFolder& operator=(const SocketFolder&) = delete;
  std::string Socket() const { return path_ + "/wayland-1"; }

 private:
  std::string path_;
};

// Where a claim lives: the X server (a selection) or, for a Wayland
// compositor, the files beside its socket. Each test has a display of its
// own.
struct Display {
  const char* name;
  std::function<testing::ClaimHolder::MakeClaim()> place;
};

void PrintTo(const Display& display, std::ostream* out) { *out << display.name; }

class DisplayClaimTest : public ::testing::TestWithParam<Display> {
 protected:
  std::unique_ptr<DisplayClaim> Make() const { return make_(); }
  // Another process holding a claim, as another kiosk would.
  std::unique_ptr<testing::ClaimHolder> Holder(bool pending) const {
    return std::make_unique<testing::ClaimHolder>(make_, pending);
  }
  // A claim of a kiosk that has gone lasts until the display has seen it go.
  static bool ClaimedWithin(DisplayClaim& claim, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (claim.Claim(0ms) != Outcome::Claimed) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  static Outcome SettledOutcome(DisplayClaim& claim) {
    Outcome outcome = Outcome::AnotherKiosk;
    for (int i = 0; i < 250 && (outcome = claim.Claim(0ms)) == Outcome::AnotherKiosk; ++i) {
      std::this_thread::sleep_for(20ms);
    }
    return outcome;
  }

 private:
  testing::ClaimHolder::MakeClaim make_ = GetParam().place();
};

TEST_P(DisplayClaimTest, OneKioskAtATimeUntilItIsKilled) {
  const auto mine = Make();
  {
    const auto other = Holder(false);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(mine->Claim(5s), Outcome::AnotherKiosk);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "a running kiosk is not waited for";
    other->Kill();
    EXPECT_TRUE(ClaimedWithin(*mine, 5s));
  }
  EXPECT_EQ(Make()->Claim(0ms), Outcome::AnotherKiosk);
}

TEST_P(DisplayClaimTest, ARunningKioskWithItsWatcherIsAnotherKioskAtOnce) {
  const auto first = Make();
  ASSERT_EQ(first->Claim(0ms), Outcome::Claimed);
  ASSERT_GE(first->RestorePending(), 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Make()->Claim(5s), Outcome::AnotherKiosk);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

TEST_P(DisplayClaimTest, WaitsForAPendingRestoreWithinItsPatience) {
  const auto watcher = Holder(true);
  const auto mine = Make();
  ASSERT_EQ(SettledOutcome(*mine), Outcome::RestorePending);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(mine->Claim(300ms), Outcome::RestorePending);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  // Giving up let the kiosk's claim go: a kiosk that starts later may wait too.
  EXPECT_EQ(SettledOutcome(*Make()), Outcome::RestorePending);

  std::thread end([&] {
    std::this_thread::sleep_for(300ms);
    watcher->Kill();
  });
  EXPECT_EQ(mine->Claim(10s), Outcome::Claimed);
  end.join();
}

INSTANTIATE_TEST_SUITE_P(
    , DisplayClaimTest,
    ::testing::Values(Display{"XSelection",
                              [] {
                                auto x = std::make_shared<harness::XServer>();
                                return [x] { return std::make_unique<XSelectionDisplayClaim>(x->Display().c_str()); };
                              }},
                      Display{"LockFile",
                              [] {
                                auto folder = std::make_shared<SocketFolder>();
                                return [folder] { return std::make_unique<LockFileDisplayClaim>(folder->Socket()); };
                              }}),
    [](const ::testing::TestParamInfo<Display>& display) { return std::string(display.param.name); });

TEST(XSelectionDisplayClaim, NamesItsDisplayAsXlibHasIt) {
  harness::XServer x;
  EXPECT_EQ(XSelectionDisplayClaim(x.Display().c_str()).DisplayName(), x.Display());
}

}  // namespace
}  // namespace tollaven
