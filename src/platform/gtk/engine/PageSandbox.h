// SPDX-License-Identifier: MIT
#pragma once

// The engine's sandbox around the page processes, which the engine's GTK 3
// API leaves off unless the program turns it on. A page process runs every
// page's scripts and parses everything a server sends; one flaw in it would
// otherwise hand a page the machine, as root on many kiosks.
// Implemented:
//  - on for every page process of the kiosk (bubblewrap, as the engine
//    sets it up): a pid, UTS, IPC and network namespace of its own, a
//    seccomp filter, and a file system of the system's libraries, data and
//    configuration read-only, an empty /tmp and no home folder; the network
//    process, which loads pages, files and site data for them, stays
//    outside, as the engine keeps it;
//  - a local page's folder, with all below it, readable in the sandbox (and
//    nothing else of the machine's files): the page process's GStreamer
//    reads a local page's video and sound itself; a page directly in / gets
//    its own file only;
//  - asked of the machine once at start, beside GTK's own start, with the
//    namespaces the engine asks for (bwrap's own check, as the engine runs
//    it in a container): where they cannot be made (a container without
//    them, a kernel or security module that refuses them), the kiosk ends
//    before it touches the display, with the reason and status 6; it does
//    not show pages unconfined unless the operator says so, and the engine
//    itself would end the kiosk without a word at the first page;
//  - the operator's choice through the engine's own switch wins:
//    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS set to any value but "0" runs
//    pages unconfined, and the machine is not asked.
// Not yet: files a local page uses outside its folder (links out of it
// included) are not readable to the page process; such a site needs the
// operator's switch.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/BackendChoice.h"

namespace tollaven {

// Whether the operator turned the engine's sandbox off by its switch.
bool SandboxTurnedOff(const EnvironmentValue& environment);

// The folder a page's process may read for the page at `uri`: for a local
// file, the folder that holds it (the file itself when that is /); nullopt
// for any other address.
std::optional<std::string> ReadableFolderFor(const std::string& uri);

// Call once at start, before GTK starts: starts asking whether the machine
// lets the sandbox make its namespaces, in the background.
void StartSandboxCheck();

// Why pages cannot be shown confined on this machine, once the question has
// come back; nullopt when they can, or when the operator turned the sandbox off.
std::optional<std::string> SandboxRefusal();

// Turns the sandbox on for `context`'s page processes, with `folder` (if
// any) readable in it; before the context's first view is made.
void ConfinePages(WebKitWebContext* context, const std::optional<std::string>& folder);

}  // namespace tollaven
