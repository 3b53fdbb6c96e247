// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/EngineProcesses.h"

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
constexpr const char* kSandbox = "bwrap";

// The engine may hear of an end a moment before the process has gone.
constexpr std::chrono::milliseconds kPatience{500};

}  // namespace

void EngineProcesses::Look() {
  const auto add = [](std::vector<Watched>& noted, const Watched& seen) {
    for (const Watched& each : noted) {
      if (each.waited == seen.waited) return;
    }
    noted.push_back(seen);
    WatchChild(seen.waited);
  };
  for (const pid_t page : ChildrenNamed(kPageProcess)) add(pages_, {page, page, false});
  for (const pid_t launcher : ChildrenNamed(kSandbox)) {
    for (const pid_t inner : ChildrenOf(launcher, kSandbox)) {
      for (const pid_t page : ChildrenOf(inner, kPageProcess)) add(pages_, {launcher, page, true});
    }
  }
  for (const pid_t network : ChildrenNamed(kNetworkProcess)) add(networks_, {network, network, false});
  outOfMemory_.Recount();
}

std::optional<ProcessEnd> EngineProcesses::EndOfOne(const std::vector<Watched>& processes) {
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (true) {
    for (const Watched& each : processes) {
      std::optional<ChildExit> exit = ExitOf(each.waited, std::chrono::milliseconds(0));
      if (!exit) continue;
      // The sandbox's launcher exits as its program ended: 128 + the signal.
      if (each.sandboxed && !exit->signalled && exit->number > 128) exit = ChildExit{true, exit->number - 128};
      const bool killed = exit->signalled && exit->number == SIGKILL;
      return ProcessEnd{ProcessEnd::EngineSays::Crashed, exit, killed && outOfMemory_.Ended(each.own)};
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
