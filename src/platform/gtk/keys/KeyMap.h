// SPDX-License-Identifier: MIT
#pragma once

#include "window/EscapeExit.h"

namespace tollaven {

// Maps a GDK key value to the program's own key.
Key MapKeyval(unsigned keyval);

}  // namespace tollaven
