// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/EngineProcesses.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/posix/ChildEnds.h"

namespace tollaven {
namespace {

// The kernel's command names of WebKitWebProcess and WebKitNetworkProcess,
// cut to 15 characters.
constexpr const char* kPageProcess = "WebKitWebProces";
constexpr const char* kNetworkProcess = "WebKitNetworkPr";

// The engine may hear of an end a moment before the process has gone.
constexpr std::chrono::milliseconds kPatience{500};

void Add(std::vector<pid_t>& noted, const std::vector<pid_t>& seen) {
  for (const pid_t pid : seen) {
    if (std::find(noted.begin(), noted.end(), pid) != noted.end()) continue;
    noted.push_back(pid);
    WatchChild(pid);
  }
}

}  // namespace

void EngineProcesses::Look() {
  Add(pages_, ChildrenNamed(kPageProcess));
  Add(networks_, ChildrenNamed(kNetworkProcess));
  outOfMemory_.Recount();
}

std::optional<ProcessEnd> EngineProcesses::EndOfOne(const std::vector<pid_t>& processes) {
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (true) {
    for (const pid_t pid : processes) {
      const std::optional<ChildExit> exit = ExitOf(pid, std::chrono::milliseconds(0));
      if (!exit) continue;
      const bool killed = exit->signalled && exit->number == SIGKILL;
      return ProcessEnd{ProcessEnd::EngineSays::Crashed, exit, killed && outOfMemory_.Ended(pid)};
    }
    if (std::chrono::steady_clock::now() >= giveUp) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ProcessEnd EngineProcesses::PageProcessEnd(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return {ProcessEnd::EngineSays::ExceededMemoryLimit, std::nullopt, false};
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return {ProcessEnd::EngineSays::EndedByProgram, std::nullopt, false};
    case WEBKIT_WEB_PROCESS_CRASHED:
      break;
  }
  return EndOfOne(pages_).value_or(ProcessEnd{});
}

std::optional<ProcessEnd> EngineProcesses::NetworkProcessEnd() { return EndOfOne(networks_); }

}  // namespace tollaven
