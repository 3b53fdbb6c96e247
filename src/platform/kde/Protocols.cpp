// SPDX-License-Identifier: MIT
// The KDE protocols' generated interface tables, compiled with the program's
// C++ compiler: each client header declares every interface extern "C"
// first, so the definitions that follow get external C linkage.
#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"
#include "kde-output-order-v1-client-protocol.h"

extern "C" {
#include "kde-output-device-v2-protocol.c"
#include "kde-output-management-v2-protocol.c"
#include "kde-output-order-v1-protocol.c"
}
