// SPDX-License-Identifier: MIT
#pragma once

// How media starts on the kiosk's pages.
// Implemented:
//  - media plays by itself with its sound: `<video autoplay>` and
//    `<audio autoplay>` with a sound track, and play() called from a timer or
//    any other script, with no visitor's gesture, on every page and in every
//    frame the window shows (WebKit's own default lets media start by itself
//    only while it is silent, and answers play() with NotAllowedError);
//  - muted media plays as before.
// Not yet: a per-site choice (a page that wants its sound to wait for a
// visitor mutes its media itself).

#include <webkit2/webkit2.h>

namespace tollaven {

// The website policies to create the kiosk's web view with (a new reference).
WebKitWebsitePolicies* NewMediaAutoplayPolicies();

}  // namespace tollaven
