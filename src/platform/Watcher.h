// SPDX-License-Identifier: MIT
#pragma once

namespace tollaven {

// The restore watcher's main (tollaven-guard): puts the mode back over the
// display backend the program named, with no toolkit loaded, so that it
// starts in milliseconds and holds little memory beside the kiosk.
int RunWatcher(int argc, const char* const* argv);

}  // namespace tollaven
