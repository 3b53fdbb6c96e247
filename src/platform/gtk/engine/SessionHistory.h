// SPDX-License-Identifier: MIT
#pragma once

// The view's back and forward history, cut to the page it shows, so that
// nothing (a script's history.back(), a mouse's back button) returns to the
// pages a visitor saw before.
// Implemented: through the view's session state, the engine's own record of
// that history: its current entry restored alone. The record's layout is
// the engine's format 2 (WebKitGTK 2.12 on, 2.50 included), checked before
// it is touched.
// Not yet: a record in another layout, which is left as it is.

#include <webkit2/webkit2.h>

namespace tollaven {

// Returns false when the history stays as it was: the view has no current
// entry, or its record is in a layout this does not know.
bool KeepOnlyShownPage(WebKitWebView* view);

}  // namespace tollaven
