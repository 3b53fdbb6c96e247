// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

// One variable of the process's environment; nullopt when it is not set.
using LocaleVariable = std::function<std::optional<std::string>(const char* name)>;

// The language tag a locale name stands for, the locale's codeset dropped:
// "de_DE.UTF-8" is "de-DE", "pt_BR" "pt-BR", "sr_RS@latin" "sr-Latn-RS",
// "ca_ES.UTF-8@valencia" "ca-ES-valencia", "es_419" "es-419". nullopt for
// "C", "POSIX" and their variants ("C.UTF-8"), and for any text that is not
// a locale name (a language of other than two or three letters, a region of
// other than two letters or three digits).
std::optional<std::string> LanguageTagOf(std::string_view localeName);

// The languages the kiosk announces to pages (Accept-Language,
// navigator.languages), best first, each a valid language tag and never
// empty. The locale of messages is LC_ALL, else LC_MESSAGES, else LANG (the
// first one set and not empty). As GNU programs do, LANGUAGE (a list split
// at ':') comes first unless that locale is plain "C" or "POSIX" or none is
// set; C.UTF-8 honours it. Each language with a region is followed by the
// language alone, as GNU gettext looks for "de" after "de_DE"; duplicates
// and names that give no tag are left out. With no language left, "en-US".
std::vector<std::string> PageLanguages(const LocaleVariable& environment);

}  // namespace tollaven
