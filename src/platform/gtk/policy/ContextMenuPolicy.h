// SPDX-License-Identifier: MIT
#pragma once

// What the page's context menu (right click, a long press on a touch
// screen) keeps on a screen nobody attends: nothing that changes what is
// shown or reaches the disk.
// Implemented: only the editing of what the visitor types or selects stays
// (cut, copy, paste, paste as plain text, delete, select all, and the
// spelling guesses); navigation (back, forward, stop, reload, open in a new
// window), downloads and "save as", media toggles (play, pause, mute, loop,
// controls, full screen), copying addresses, the inspector, input-method
// and emoji choosers, learning a word (it writes a dictionary) and the
// engine's unnamed items go. Separators left at an end or doubled go too.
// A menu with nothing left is not shown at all. The page's own
// "contextmenu" handlers run before any of this, as in any browser.
// Not yet: items a future engine adds are dropped until named here.

#include <webkit2/webkit2.h>

namespace tollaven {

// Whether an item with this action stays in the menu.
bool KeepsContextMenuAction(WebKitContextMenuAction action);

// Removes every item that does not stay; returns whether any is left.
bool TrimContextMenu(WebKitContextMenu* menu);

}  // namespace tollaven
