// SPDX-License-Identifier: MIT
#include "platform/posix/OutOfMemoryKills.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace tollaven {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The mount point of a control group hierarchy and the group path the mount
// shows as its root (a control group namespace shows its own as "/").
struct Mount {
  std::string point;
  std::string root;
};

// The cgroup2 mount, or the cgroup (v1) mount whose options name `controller`.
std::optional<Mount> MountOf(std::string_view mountinfo, std::string_view controller) {
  for (const std::string_view line : Split(mountinfo, '\n')) {
    const std::size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) continue;
    const std::vector<std::string_view> before = Split(line.substr(0, dash), ' ');
    const std::vector<std::string_view> after = Split(line.substr(dash + 3), ' ');
    if (before.size() < 5 || after.size() < 3) continue;
    const bool v2 = controller.empty() && after[0] == "cgroup2";
    bool v1 = false;
    if (!controller.empty() && after[0] == "cgroup") {
      for (const std::string_view option : Split(after[2], ',')) v1 = v1 || option == controller;
    }
    if (v1 || v2) return Mount{std::string(before[4]), std::string(before[3])};
  }
  return std::nullopt;
}

std::string FileIn(const Mount& mount, std::string_view group, std::string_view file) {
  std::string_view inside = group;
  if (mount.root != "/" && inside.starts_with(mount.root)) inside.remove_prefix(mount.root.size());
  std::string path = mount.point + std::string(inside);
  if (!path.ends_with('/')) path += '/';
  return path + std::string(file);
}

}  // namespace

std::vector<std::string> KillCounterFiles(std::string_view cgroups, std::string_view mountinfo) {
  std::vector<std::string> files;
  for (const std::string_view line : Split(cgroups, '\n')) {
    const std::vector<std::string_view> fields = Split(line, ':');
    if (fields.size() < 3) continue;
    // "hierarchy:controllers:path"; the path may hold colons itself.
    const std::string_view group = line.substr(fields[0].size() + fields[1].size() + 2);
    if (fields[0] == "0" && fields[1].empty()) {
      if (const auto mount = MountOf(mountinfo, "")) files.push_back(FileIn(*mount, group, "memory.events"));
      continue;
    }
    for (const std::string_view controller : Split(fields[1], ',')) {
      if (controller != "memory") continue;
      if (const auto mount = MountOf(mountinfo, "memory")) files.push_back(FileIn(*mount, group, "memory.oom_control"));
    }
  }
  return files;
}

std::optional<long> KillsCounted(std::string_view counter) {
  for (const std::string_view line : Split(counter, '\n')) {
    constexpr std::string_view kLabel = "oom_kill ";
    if (!line.starts_with(kLabel)) continue;
    try {
      return std::stol(std::string(line.substr(kLabel.size())));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool LogNamesKill(std::string_view record, pid_t pid) {
  // "6,1234,5678,-;Out of memory: Killed process 4242 (WebKitWebProces) total-vm:...", and
  // "Memory cgroup out of memory: Killed process 4242 (...)" for a control group's limit.
  const std::size_t text = record.find(';');
  if (text == std::string_view::npos) return false;
  return record.substr(text + 1).find("Killed process " + std::to_string(pid) + " (") != std::string_view::npos;
}

OutOfMemoryKills::OutOfMemoryKills() {
  kernelLog_ = ::open("/dev/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // Only what the kernel writes from now on.
  if (kernelLog_ >= 0) ::lseek(kernelLog_, 0, SEEK_END);
  counters_ = KillCounterFiles(ReadAll("/proc/self/cgroup"), ReadAll("/proc/self/mountinfo"));
  Recount();
}

OutOfMemoryKills::~OutOfMemoryKills() {
  if (kernelLog_ >= 0) ::close(kernelLog_);
}

std::optional<long> OutOfMemoryKills::Count() const {
  std::optional<long> total;
  for (const std::string& file : counters_) {
    if (const auto kills = KillsCounted(ReadAll(file))) total = total.value_or(0) + *kills;
  }
  return total;
}

void OutOfMemoryKills::Recount() { counted_ = Count(); }

bool OutOfMemoryKills::Ended(pid_t pid) {
  if (kernelLog_ >= 0) {
    bool named = false;
    std::array<char, 8192> record{};
    while (true) {
      const ssize_t length = ::read(kernelLog_, record.data(), record.size());
      if (length > 0) {
        named = named || LogNamesKill(std::string_view(record.data(), static_cast<std::size_t>(length)), pid);
      } else if (length < 0 && errno == EPIPE) {
        continue;  // records overwritten before they were read: go on with the oldest left
      } else {
        break;  // EAGAIN: read to the end
      }
    }
    return named;
  }
  const std::optional<long> now = Count();
  return now && counted_ && *now > *counted_;
}

}  // namespace tollaven
