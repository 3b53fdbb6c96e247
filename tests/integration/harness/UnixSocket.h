// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace tollaven::harness {

// Whether a server listens at the Unix socket `path`: a connection is taken
// (and closed at once), not merely the file there.
bool AcceptsConnections(const std::string& path);

}  // namespace tollaven::harness
