// SPDX-License-Identifier: MIT
#pragma once

// Standard error kept to the program's own lines ("tollaven: ..."), which a
// supervisor's journal shows beside nothing else: GStreamer, WebKit, D-Bus,
// ALSA, OpenAL and PulseAudio write their warnings there too, from this
// process and from every process the browser engine starts, and they have
// no common switch to stop them.
// Implemented:
//  - SetLibraryMessagesAside(): the program keeps a copy of standard error
//    for its own lines (OwnStandardError(), close-on-exec), and descriptor 2,
//    which the libraries and the engine's processes write on (they inherit
//    it), becomes /dev/null; the restore watcher gets the kept copy as its
//    standard error;
//  - nothing set aside when the operator has set a library's debug variable
//    (LibraryMessagesAsked): standard error then carries everything, as it
//    did, so G_MESSAGES_DEBUG, GST_DEBUG and the like work as documented.
// Not yet: passing on a library's message that predicts a crash (the
// crash itself is reported as the program's own line).

#include <functional>
#include <optional>
#include <string>

namespace tollaven {

using EnvironmentOf = std::function<std::optional<std::string>(const char* name)>;

// Whether `environment` asks a library for its messages on standard error.
bool LibraryMessagesAsked(const EnvironmentOf& environment);

// Call once at start, before any thread and before GTK and WebKit run.
void SetLibraryMessagesAside();

// Where the program's own lines go: standard error itself, or its kept copy.
int OwnStandardError();

// Writes all of `text` on OwnStandardError(), in one write where it can.
void WriteOwnStandardError(const std::string& text);

// Writes "tollaven: " and `reason` there as one line of valid UTF-8, whatever
// it quotes (see PrintableLine): every line the program, its window and its
// adapters say.
void WriteOwnLine(const std::string& reason);

}  // namespace tollaven
