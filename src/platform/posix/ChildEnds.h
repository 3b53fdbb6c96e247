// SPDX-License-Identifier: MIT
#pragma once

// How the program's own child processes end, as their parent sees it.
// WebKit starts its page and network processes through GLib (GSubprocess),
// whose child watch reaps them inside this process and keeps their wait
// status to itself, and the engine reports every signal that ends a page
// process as a crash: a kill from outside (the kernel's out-of-memory
// killer, kill -9) reads as a crash too.
// Implemented:
//  - the children of this process, or of another, whose command name starts
//    with a given prefix, from the kernel's list of each of its threads'
//    children (/proc/PID/task/TID/children), or, where the kernel keeps
//    none, from every process's status in /proc;
//  - how a child named to WatchChild() ended: its wait status as the child
//    watch reaps it (the kiosk's waitid() and waitpid() come before the C
//    library's, for every caller in the process, and note the status of a
//    watched child on its way to their caller), or, while it has not been reaped yet, the status read without
//    reaping it (WNOWAIT), so the child watch still gets it.
// Not yet: the wait status of a process whose parent is another child (a
// sandbox launcher's): only the launcher's can be seen.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "window/ProcessEnd.h"

namespace tollaven {

std::vector<pid_t> ChildrenNamed(std::string_view commandPrefix);
// The same for the children of `parent`, any process.
std::vector<pid_t> ChildrenOf(pid_t parent, std::string_view commandPrefix);

// Notes the status of `child` when it is reaped; up to 16 children at a time,
// the oldest forgotten first.
void WatchChild(pid_t child);

// How a watched `child` ended, once it has: waits up to `patience` for it
// (the engine may hear of the end just before the process has gone).
// nullopt while it runs, or when it was not watched and has been reaped.
std::optional<ChildExit> ExitOf(pid_t child, std::chrono::milliseconds patience);

}  // namespace tollaven
