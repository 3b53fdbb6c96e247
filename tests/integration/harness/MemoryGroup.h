// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tollaven::harness {

// A control group of its own with a memory limit and no swap, so that the
// kernel's out-of-memory killer ends the largest process run in it, as on a
// kiosk that runs out of memory. cgroup v2 (a group below the root, which
// needs root) or the v1 memory hierarchy (below the test's own group);
// removed on destruction once its processes have gone.
class MemoryGroup {
 public:
  // nullopt, with `whyNot` said, where no such group can be made here.
  static std::unique_ptr<MemoryGroup> Make(long long limitBytes, std::string& whyNot);
  ~MemoryGroup();
  MemoryGroup(const MemoryGroup&) = delete;
  MemoryGroup& operator=(const MemoryGroup&) = delete;

  // `command`, run inside the group from its first instruction on.
  std::vector<std::string> Enter(const std::vector<std::string>& command) const;

 private:
  explicit MemoryGroup(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace tollaven::harness
