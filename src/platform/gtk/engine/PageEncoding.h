// SPDX-License-Identifier: MIT
#pragma once

// What a page that declares no character encoding is read as: no charset in
// its HTTP Content-Type, no <meta charset>, no byte-order mark, as pages on
// disk often are. WebKitGTK would read every such page as Windows-1252
// (the label ISO-8859-1 means that to browsers), so a UTF-8 page shows
// "Ã„" for "Ä", where desktop browsers show it right.
// Implemented: the engine's own detector on the page's bytes (UTF-8 is
// told reliably), with Windows-1252, the encoding of legacy Western
// European pages, where it cannot tell; pages on disk and on the network
// alike. A declared encoding always wins.
// Not yet: a choice of fallback for pages of other legacy regions (the
// detector still finds many of their encodings by itself).

#include <webkit2/webkit2.h>

namespace tollaven {

void ApplyPageEncoding(WebKitSettings* settings);

}  // namespace tollaven
