// SPDX-License-Identifier: MIT
#include "harness/AccessibilityBus.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "harness/ProcessTree.h"
#include "harness/Waits.h"

namespace tollaven::harness {

using namespace std::chrono_literals;

AccessibilityBus::AccessibilityBus(const std::string& sessionBus, const std::string& display)
    : mark_("TOLLAVEN_TEST_A11Y=" + std::to_string(::getpid()) + "-" + sessionBus) {
  // The launcher's socket is at-spi/bus (bus_N for display :N) in the runtime
  // folder, the same for every launcher of a user unless the folder is its own.
  std::string pattern = (std::filesystem::temp_directory_path() / "tollaven-a11y-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder for a bus");
  runtimeDir_ = pattern;
  const Environment env = {{"DBUS_SESSION_BUS_ADDRESS", sessionBus},
                           {"DISPLAY", display.empty() ? kUnset : display},
                           {"WAYLAND_DISPLAY", kUnset},
                           {"XDG_RUNTIME_DIR", runtimeDir_},
                           {mark_.substr(0, mark_.find('=')), mark_.substr(mark_.find('=') + 1)}};
  launcher_ = std::make_unique<Process>(
      std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env);
  const bool up = WaitUntil(
      [&] {
        const bool onBus = Run({"gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"},
                               env)
                               .status == 0;
        return onBus &&
               (display.empty() ||
                Run({"xprop", "-root", "AT_SPI_BUS"}, {{"DISPLAY", display}}).out.find("unix:") != std::string::npos);
      },
      15s);
  if (!up) throw std::runtime_error("no accessibility bus came up (at-spi2-core)");
  // A screen reader that is already there: its first look wakes the registry,
  // where applications starting later announce themselves.
  AccessibleTree("", env);
}

AccessibilityBus::~AccessibilityBus() {
  launcher_.reset();
  // The bus and the registry it woke, by the mark they inherited.
  for (int round = 0; round < 2; ++round) {
    for (const pid_t pid : ProcessesCarrying(mark_)) ::kill(pid, round == 0 ? SIGTERM : SIGKILL);
    if (WaitUntil([&] { return ProcessesCarrying(mark_).empty(); }, 2s)) break;
  }
  std::error_code ignored;
  std::filesystem::remove_all(runtimeDir_, ignored);
}

std::vector<std::string> AccessibleTree(const std::string& application, const Environment& env) {
  const RunResult read = Run({"/usr/bin/python3", TOLLAVEN_ACCESSIBLE_TREE, application}, env, 20s);
  std::vector<std::string> lines;
  std::istringstream out(read.out);
  for (std::string line; std::getline(out, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  if (read.status != 0) lines.push_back("the reader failed (status " + std::to_string(read.status) + "): " + read.err);
  return lines;
}

}  // namespace tollaven::harness
