// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "harness/GnomeSession.h"
#include "harness/PrivateBus.h"
#include "harness/Process.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "platform/SessionBus.h"
#include "platform/gnome/GnomeSessionKeepAwake.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;

// The session manager's flag for "the session is not idle".
constexpr unsigned kIdle = 8;

// Another process holding the display awake on the bus at `address`, as a
// kiosk would, with its standard error in `errorPath`. The test itself never
// starts GLib, so the fork is clean.
class Holder {
 public:
  Holder(const std::string& address, const std::string& errorPath) {
    int toChild[2];
    int toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(toParent[0]);
      const int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(error, STDERR_FILENO);
      // The program's own way to the bus; the connection lasts as long as the process.
      const BusConnection connection = ConnectToBus(address);
      auto awake = std::make_unique<GnomeSessionKeepAwake>(connection.get());
      char state = awake->Holding() ? 'y' : 'n';
      [[maybe_unused]] auto written = write(toParent[1], &state, 1);
      // Told to let go: the object ends, the process and its connection stay.
      if (read(toChild[0], &state, 1) == 1) {
        awake.reset();
        written = write(toParent[1], &state, 1);
      }
      pause();
      _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    toChild_ = toChild[1];
    fromChild_ = toParent[0];
    char state = 0;
    if (read(fromChild_, &state, 1) != 1) throw std::runtime_error("the holder did not start");
    holding_ = state == 'y';
  }
  ~Holder() {
    Kill();
    close(toChild_);
    close(fromChild_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool Holding() const { return holding_; }
  // Ends the object and returns once it has ended.
  void Release() const {
    char state = 'r';
    if (write(toChild_, &state, 1) != 1 || read(fromChild_, &state, 1) != 1) throw std::runtime_error("no release");
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  bool holding_ = false;
};

std::string ErrorPath() { return testing::TempDir() + "/gnome-keep-awake-" + std::to_string(getpid()) + ".err"; }

enum class Ending { Released, Killed };

void PrintTo(Ending ending, std::ostream* out) { *out << (ending == Ending::Released ? "Released" : "Killed"); }

// One gnome-session for the file: it takes a second to start.
class HeldUntil : public testing::TestWithParam<Ending> {
 protected:
  static void SetUpTestSuite() { session_ = new harness::GnomeSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  static harness::GnomeSession* session_;
};

harness::GnomeSession* HeldUntil::session_ = nullptr;

// What GNOME Shell and the power plugin ask before they blank the display:
// idle is inhibited while the kiosk holds, and no longer once it lets go or
// is killed, with nothing to clean up.
TEST_P(HeldUntil, TheSessionIsKeptFromIdleUntilTheHolderEnds) {
  ASSERT_FALSE(session_->IsInhibited(kIdle));
  Holder holder(session_->BusAddress(), ErrorPath());
  EXPECT_TRUE(holder.Holding()) << harness::ReadText(ErrorPath());
  EXPECT_TRUE(session_->IsInhibited(kIdle));
  if (GetParam() == Ending::Released) {
    holder.Release();
  } else {
    holder.Kill();
  }
  EXPECT_TRUE(harness::WaitUntil([] { return !session_->IsInhibited(kIdle); }, 10s)) << session_->Log();
  EXPECT_EQ(harness::ReadText(ErrorPath()), "");
}

INSTANTIATE_TEST_SUITE_P(, HeldUntil, testing::Values(Ending::Released, Ending::Killed),
                         [](const testing::TestParamInfo<Ending>& p) {
                           return p.param == Ending::Released ? "Released" : "Killed";
                         });

// A bus without a session manager (a bare compositor's): nothing there
// blanks by idleness, so nothing is held and nothing said.
TEST(GnomeSessionKeepAwake, WithoutASessionManagerHoldsNothingAndSaysNothing) {
  const harness::PrivateBus bus;
  Holder holder(bus.Address(), ErrorPath());
  EXPECT_FALSE(holder.Holding());
  EXPECT_EQ(harness::ReadText(ErrorPath()), "");
}

}  // namespace
}  // namespace tollaven
