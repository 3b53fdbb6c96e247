// SPDX-License-Identifier: MIT
#include "platform/posix/ChildEnds.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace tollaven {
namespace {

// One watched child: its pid, then, once it is reaped, its end. Written by
// whichever thread reaps (GLib's worker), read by the main thread.
struct Slot {
  std::atomic<pid_t> pid{0};
  std::atomic<int> code{0};  // si_code once reaped (CLD_EXITED, CLD_KILLED, CLD_DUMPED), 0 before
  std::atomic<int> status{0};
};

std::array<Slot, 16> slots;
std::atomic<unsigned> nextSlot{0};

void Note(pid_t pid, int code, int status) {
  for (Slot& slot : slots) {
    if (slot.pid.load(std::memory_order_acquire) != pid) continue;
    slot.status.store(status, std::memory_order_relaxed);
    slot.code.store(code, std::memory_order_release);
  }
}

ChildExit ExitFrom(int code, int status) { return {code != CLD_EXITED, status}; }

std::optional<ChildExit> Noted(pid_t pid) {
  for (const Slot& slot : slots) {
    if (slot.pid.load(std::memory_order_acquire) != pid) continue;
    const int code = slot.code.load(std::memory_order_acquire);
    if (code != 0) return ExitFrom(code, slot.status.load(std::memory_order_relaxed));
  }
  return std::nullopt;
}

template <typename Function>
Function Real(const char* name) {
  // The next definition after the kiosk's own: the C library's.
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The parent pid and command name of /proc/PID/stat.
bool ParentAndName(pid_t pid, pid_t& parent, std::string& name) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t open = line.find('(');
  const std::size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) return false;
  name = line.substr(open + 1, close - open - 1);
  parent = static_cast<pid_t>(std::atol(line.c_str() + close + 4));
  return true;
}

// The children the kernel lists for each thread of `parent` (a child
// belongs to the thread that started it): a few files, where reading every
// process's status on a busy machine takes milliseconds each time. nullopt
// where the kernel keeps no such list.
std::optional<std::vector<pid_t>> ListedChildren(pid_t parent) {
  const std::string tasks = "/proc/" + std::to_string(parent) + "/task/";
  if (::access((tasks + std::to_string(parent) + "/children").c_str(), R_OK) != 0) return std::nullopt;
  DIR* threads = ::opendir(tasks.c_str());
  if (threads == nullptr) return std::nullopt;
  std::vector<pid_t> children;
  while (const dirent* entry = ::readdir(threads)) {
    if (entry->d_name[0] == '.') continue;
    // A thread that has just ended has no list any more.
    std::ifstream list(tasks + entry->d_name + "/children");
    for (pid_t pid = 0; list >> pid;) children.push_back(pid);
  }
  ::closedir(threads);
  return children;
}

// Every process, for a kernel that lists no children.
std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> all;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return all;
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid > 0) all.push_back(pid);
  }
  ::closedir(proc);
  return all;
}

}  // namespace

std::vector<pid_t> ChildrenNamed(std::string_view commandPrefix) { return ChildrenOf(::getpid(), commandPrefix); }

std::vector<pid_t> ChildrenOf(pid_t parentPid, std::string_view commandPrefix) {
  std::vector<pid_t> children;
  const auto listed = ListedChildren(parentPid);
  for (const pid_t pid : listed ? *listed : AllProcesses()) {
    pid_t parent = 0;
    std::string name;
    if (ParentAndName(pid, parent, name) && parent == parentPid && name.starts_with(commandPrefix)) {
      children.push_back(pid);
    }
  }
  return children;
}

void WatchChild(pid_t child) {
  for (const Slot& slot : slots) {
    if (slot.pid.load(std::memory_order_acquire) == child) return;
  }
  Slot& slot = slots[nextSlot.fetch_add(1) % slots.size()];
  slot.code.store(0, std::memory_order_relaxed);
  slot.pid.store(child, std::memory_order_release);
}

std::optional<ChildExit> ExitOf(pid_t child, std::chrono::milliseconds patience) {
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  while (true) {
    if (const auto noted = Noted(child)) return noted;
    siginfo_t info{};
    // Read, not reaped: the child watch still gets the status.
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) {
      return ExitFrom(info.si_code, info.si_status);
    }
    if (std::chrono::steady_clock::now() >= giveUp) return Noted(child);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tollaven

// The C library's functions, noting the end of each watched child they reap.
extern "C" {

int waitid(idtype_t idtype, id_t id, siginfo_t* info, int options) {
  using Waitid = int (*)(idtype_t, id_t, siginfo_t*, int);
  static const Waitid real = tollaven::Real<Waitid>("waitid");
  const int result = real(idtype, id, info, options);
  if (result == 0 && info != nullptr && info->si_pid > 0 && (options & WNOWAIT) == 0) {
    tollaven::Note(info->si_pid, info->si_code, info->si_status);
  }
  return result;
}

pid_t waitpid(pid_t pid, int* status, int options) {
  using Waitpid = pid_t (*)(pid_t, int*, int);
  static const Waitpid real = tollaven::Real<Waitpid>("waitpid");
  int seen = 0;
  const pid_t reaped = real(pid, &seen, options);
  if (status != nullptr) *status = seen;
  if (reaped > 0 && (WIFEXITED(seen) || WIFSIGNALED(seen))) {
    tollaven::Note(reaped, WIFEXITED(seen) ? CLD_EXITED : CLD_KILLED, WIFEXITED(seen) ? WEXITSTATUS(seen) : WTERMSIG(seen));
  }
  return reaped;
}

}  // extern "C"
