// SPDX-License-Identifier: MIT
// The generated interface table of the one protocol only the tests speak
// (KWin's fake input), compiled with the tests' C++ compiler: the client
// header declares the interface extern "C" first, so the definition that
// follows gets external C linkage.
#include "fake-input-client-protocol.h"

extern "C" {
#include "fake-input-protocol.c"
}
