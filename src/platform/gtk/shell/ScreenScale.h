// SPDX-License-Identifier: MIT
#pragma once

// The page's scale on a high-density X11 screen.
// Implemented:
//  - the engine zooms every page by GTK's font resolution over 96 dpi on top
//    of the window's scale, so GDK_SCALE=2 with Xft.dpi 192 (the resolution
//    other X programs need at that scale) scales the page twice: 960x540 CSS
//    pixels on a 3840x2160 screen. Where the window is scaled (GDK_SCALE, or
//    a settings daemon's scale) and the font resolution is at least 96 dpi
//    times that scale, it already holds the scale, and GTK is given it
//    divided by the scale: 1920x1080 at a device pixel ratio of 2, and text
//    enlarged beyond the scale (Xft.dpi 240 at GDK_SCALE=2) stays enlarged;
//  - an operator's GDK_DPI_SCALE wins: the rule is then left alone.
// Not yet: a fractional scale on X11 (GDK_SCALE takes whole numbers; Xft.dpi
// alone zooms the page at a device pixel ratio of 1).

#include <optional>

namespace tollaven {

// The font resolution GTK should use, or nullopt to keep `fontDpi`.
// `windowScale` is GDK's scale of the window; `dpiScaleSet` whether the
// operator set GDK_DPI_SCALE.
std::optional<double> UnscaledFontDpi(int windowScale, bool dpiScaleSet, double fontDpi);

// Call once GTK has opened the display, before the window is made; does
// nothing but on X11.
void KeepPageScaleSingle();

}  // namespace tollaven
