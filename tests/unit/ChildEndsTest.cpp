// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

#include "platform/posix/ChildEnds.h"
#include "platform/posix/OutOfMemoryKills.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;

pid_t SleepingChild() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

bool Named(pid_t child, const char* prefix) {
  const auto children = ChildrenNamed(prefix);
  return std::find(children.begin(), children.end(), child) != children.end();
}

// The status is read before whoever reaps the child gets it, and noted as it
// is reaped, whichever comes first.
TEST(ChildEnds, AWatchedChildsEndIsKnownBeforeAndAfterItIsReaped) {
  const pid_t killed = SleepingChild();
  ASSERT_GT(killed, 0);
  for (int i = 0; i < 100 && !Named(killed, "sleep"); ++i) ::usleep(10'000);
  EXPECT_TRUE(Named(killed, "sleep"));
  EXPECT_FALSE(Named(killed, "WebKit"));
  WatchChild(killed);
  EXPECT_FALSE(ExitOf(killed, 0ms)) << "still running";
  ::kill(killed, SIGKILL);
  const auto before = ExitOf(killed, 2s);
  ASSERT_TRUE(before);
  EXPECT_TRUE(before->signalled);
  EXPECT_EQ(before->number, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed) << "reading the end left the child to be reaped";
  EXPECT_TRUE(WIFSIGNALED(status));
  const auto after = ExitOf(killed, 0ms);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->number, SIGKILL);

  const pid_t exited = ::fork();
  if (exited == 0) ::_exit(3);
  WatchChild(exited);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(exited), &info, WEXITED), 0);
  const auto end = ExitOf(exited, 0ms);
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->signalled);
  EXPECT_EQ(end->number, 3);

  const pid_t unwatched = ::fork();
  if (unwatched == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(unwatched, &status, 0), unwatched);
  EXPECT_FALSE(ExitOf(unwatched, 0ms));
}

// The kernel lists a child under the thread that started it: one started by
// another thread (as the engine's launcher may) is a child all the same.
TEST(ChildEnds, ChildrenAreFoundWhicheverThreadStartedThem) {
  const pid_t fromMain = SleepingChild();
  pid_t fromThread = 0;
  std::mutex lock;
  std::condition_variable changed;
  bool looked = false;
  std::thread starter([&] {
    std::unique_lock<std::mutex> held(lock);
    fromThread = SleepingChild();
    changed.notify_all();
    changed.wait(held, [&] { return looked; });
  });
  {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [&] { return fromThread != 0; });
  }
  for (int i = 0; i < 100 && !(Named(fromMain, "sleep") && Named(fromThread, "sleep")); ++i) ::usleep(10'000);
  EXPECT_TRUE(Named(fromMain, "sleep"));
  EXPECT_TRUE(Named(fromThread, "sleep")) << "started by another thread";
  {
    const std::lock_guard<std::mutex> held(lock);
    looked = true;
  }
  changed.notify_all();
  starter.join();
  for (const pid_t child : {fromMain, fromThread}) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
}

TEST(OutOfMemoryKills, TheCountersOfTheKiosksControlGroupAreFound) {
  struct Case {
    const char* name;
    std::string cgroups;
    std::string mountinfo;
    std::vector<std::string> files;
  };
  const std::string v2Mount = "30 24 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
  const Case cases[] = {
      {"cgroup v2",
       "0::/user.slice/user-1000.slice/session-2.scope\n",
       v2Mount,
       {"/sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope/memory.events"}},
      {"v2 at the root", "0::/\n", v2Mount, {"/sys/fs/cgroup/memory.events"}},
      {"v1 with the memory controller",
       "4:memory:/kiosk\n3:cpu,cpuacct:/\n0::/\n",
       "36 27 0:32 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
       "40 36 0:35 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
       "45 36 0:40 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n",
       {"/sys/fs/cgroup/memory/kiosk/memory.oom_control", "/sys/fs/cgroup/unified/memory.events"}},
      {"a namespace's own root",
       "0::/kiosk\n",
       "30 24 0:26 /machine/c1 /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {"/sys/fs/cgroup/kiosk/memory.events"}},
      {"no control groups", "", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(KillCounterFiles(c.cgroups, c.mountinfo), c.files) << c.name;
  EXPECT_EQ(KillsCounted("low 0\nhigh 0\nmax 3\noom 2\noom_kill 2\noom_group_kill 0\n"), 2);
  EXPECT_EQ(KillsCounted("oom_kill_disable 0\nunder_oom 0\noom_kill 7\n"), 7);
  EXPECT_EQ(KillsCounted("oom_kill_disable 0\nunder_oom 0\n"), std::nullopt);
}

TEST(OutOfMemoryKills, TheKernelLogNamesTheProcessItEnded) {
  EXPECT_TRUE(LogNamesKill("3,812,4711,-;Out of memory: Killed process 4242 (WebKitWebProces) total-vm:4Gk", 4242));
  EXPECT_TRUE(LogNamesKill("3,813,4712,-;Memory cgroup out of memory: Killed process 4242 (WebKitWebProces)", 4242));
  EXPECT_FALSE(LogNamesKill("3,814,4713,-;Out of memory: Killed process 42421 (other)", 4242));
  EXPECT_FALSE(LogNamesKill("6,815,4714,-;oom_reaper: reaped process 4242 (WebKitWebProces)", 4242));
}

}  // namespace
}  // namespace tollaven
