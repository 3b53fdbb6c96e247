#pragma once

#include <sys/types.h>

#include <string>

namespace tollaven::harness {

// Resources (windows, pixmaps, GCs, fonts, ...) the X server holds, through
// the X-Resource extension: for all clients (the asking connection's own
// included, the same few each time), or for the clients of one process.
long ServerResources(const std::string& display);
long ClientResources(const std::string& display, pid_t pid);
int ServerClients(const std::string& display);

}  // namespace tollaven::harness
