// SPDX-License-Identifier: MIT
// The idle-inhibit protocol's generated interface tables, compiled as
// Protocols.cpp compiles the others, in a library of their own: the restore
// watcher links none of this.
#include "idle-inhibit-unstable-v1-client-protocol.h"

extern "C" {
#include "idle-inhibit-unstable-v1-protocol.c"
}
