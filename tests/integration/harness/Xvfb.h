// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "harness/Process.h"

namespace tollaven::harness {

// An Xvfb on a display number it picks itself (-displayfd), so that parallel
// tests never meet another's server.
struct HostServer {
  std::unique_ptr<Process> process;
  std::string display;  // ":N"
};

// `screen` as Xvfb takes it ("640x480x24"); its output goes to a file in
// `folder`. Throws std::runtime_error when no server comes up.
HostServer StartXvfb(const std::string& folder, const std::string& screen);

}  // namespace tollaven::harness
