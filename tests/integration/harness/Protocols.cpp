// SPDX-License-Identifier: MIT
// The generated interface tables of the protocols only the tests speak
// (KWin's fake input and window management), compiled with the tests' C++
// compiler: each client header declares every interface extern "C" first,
// so the definitions that follow get external C linkage.
#include "fake-input-client-protocol.h"
#include "plasma-window-management-client-protocol.h"

extern "C" {
#include "fake-input-protocol.c"
#include "plasma-window-management-protocol.c"
}
