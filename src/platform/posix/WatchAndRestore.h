// SPDX-License-Identifier: MIT
#pragma once

// The restore watcher's side (tollaven-guard): waits for the end of the pipe
// only the program holds, then puts the recorded mode back. RestoreGuard is
// the program's side, which starts it.

#include <functional>
#include <memory>

#include "display/DisplaySettings.h"

namespace tollaven {

// tollaven-guard's work, given WIDTH HEIGHT HZ [CLAIM-FD] as argv[1..] (the
// backend argument already taken off), with the pipe's reading end as
// standard input; it writes one byte on standard output once it has
// connected to the display. `connect` opens the display the mode is put back
// on; it is called before the wait, so the watcher holds its connection from
// the start. CLAIM-FD is a descriptor to keep open until the mode is back.
int WatchAndRestore(int argc, const char* const* argv,
                    const std::function<std::unique_ptr<DisplaySettings>()>& connect);

}  // namespace tollaven
