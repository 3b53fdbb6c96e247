// SPDX-License-Identifier: MIT
#pragma once

// The languages the engine announces to pages.
// Implemented:
//  - Accept-Language, navigator.language(s) and the default locale of the
//    pages' Intl calls follow the process's locale variables by the rule of
//    PageLanguages: always valid language tags (the engine's own choice
//    reads LC_CTYPE alone and gives "C" under C.UTF-8, which makes
//    `Intl.NumberFormat(navigator.languages)` throw);
//  - the locale need not be installed: LANG=de_DE.UTF-8 gives de-DE pages
//    on a machine that has only C.UTF-8.
// Not yet: a language of the kiosk's own, apart from the locale's.

#include <webkit2/webkit2.h>

namespace tollaven {

// Before the context's first page process starts.
void SetPageLanguages(WebKitWebContext* context);

}  // namespace tollaven
