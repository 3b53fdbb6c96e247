// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "window/PageLanguages.h"

namespace tollaven {
namespace {

// Tables of environments and the language lists expected from them, checked in two steps. The
// first test gives LanguageTagOf one locale name and expects a tag or nothing. The second gives
// PageLanguages a whole set of variables, looked up in a map instead of the real environment, so
// the locale of the machine running the tests does not affect the results.
TEST(PageLanguages, ALocaleNameGivesItsLanguageTagAndAnythingElseNone) {
  const struct {
    const char* locale;
    // nullopt means the whole name is turned down, not trimmed to its good part: "de_DE;q=0" gives
    // nothing, not "de-DE". In names that pass, the codeset is dropped and a script modifier moves
    // before the region, so "uz_UZ.UTF-8@cyrillic" becomes "uz-Cyrl-UZ".
    std::optional<std::string> tag;
  } cases[] = {
      {"de_DE.UTF-8", "de-DE"},
      {"pt_BR.utf8", "pt-BR"},
      {"de", "de"},
      {"ast_ES", "ast-ES"},
      {"es_419.UTF-8", "es-419"},
      {"DE_de", "de-DE"},
      {"de_DE@euro", "de-DE"},
      {"sr_RS@latin", "sr-Latn-RS"},
      {"uz_UZ.UTF-8@cyrillic", "uz-Cyrl-UZ"},
      {"ca_ES.UTF-8@valencia", "ca-ES-valencia"},
      {"C", std::nullopt},
      {"POSIX", std::nullopt},
      {"C.UTF-8", std::nullopt},
      {"", std::nullopt},
      {"x", std::nullopt},
      {"deutsch", std::nullopt},
      {"de_", std::nullopt},
      {"de_DEU", std::nullopt},
      {"de_D1", std::nullopt},
      {"d3_DE", std::nullopt},
      {"de-DE", std::nullopt},
      {"de_DE;q=0", std::nullopt},
      {"de_DE\r\nX-Injected: 1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageTagOf(c.locale), c.tag) << c.locale;
}

using Variables = std::map<std::string, std::string>;
using Languages = std::vector<std::string>;

// The lookup refers to the caller's map without copying it, so it is good only during this call.
Languages LanguagesFor(const Variables& variables) {
  return PageLanguages([&variables](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    // An absent variable gives nullopt while an empty one gives an empty string, so treating an
    // empty LC_ALL as unset is left to PageLanguages.
    if (found == variables.end()) return std::nullopt;
    return found->second;
  });
}

TEST(PageLanguages, PagesAreToldTheLocalesLanguagesAsGnuProgramsChooseThem) {
  const struct {
    const char* name;
    Variables environment;
    // Order and length both count. For "de:de_DE:de" the first entry gives "de", the second adds
    // "de-DE" but not its fallback "de" again, and the third adds nothing, which leaves {"de",
    // "de-DE"}.
    Languages languages;
  } cases[] = {
      {"no locale at all", {}, {"en-US"}},
      {"C.UTF-8, the default of containers", {{"LANG", "C.UTF-8"}}, {"en-US"}},
      {"C", {{"LANG", "C"}}, {"en-US"}},
      {"POSIX", {{"LANG", "POSIX"}}, {"en-US"}},
      {"a locale that is no language", {{"LANG", "klingon"}}, {"en-US"}},
      {"German in Germany", {{"LANG", "de_DE.UTF-8"}}, {"de-DE", "de"}},
      {"LANGUAGE under C.UTF-8", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, {"de"}},
      {"LANGUAGE ignored under plain C", {{"LANG", "C"}, {"LANGUAGE", "de"}}, {"en-US"}},
      {"LANGUAGE ignored with no locale", {{"LANGUAGE", "de"}}, {"en-US"}},
      {"LC_ALL=C over LANG and LANGUAGE", {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr"}}, {"en-US"}},
      {"LC_MESSAGES over LANG", {{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"fr-FR", "fr"}},
      {"LC_ALL over LC_MESSAGES", {{"LC_ALL", "it_IT"}, {"LC_MESSAGES", "fr_FR"}}, {"it-IT", "it"}},
      {"an empty LC_ALL counts as unset", {{"LC_ALL", ""}, {"LANG", "de_AT.UTF-8"}}, {"de-AT", "de"}},
      {"LANGUAGE's list in its order, each language after its region",
       {{"LANG", "de_CH.UTF-8"}, {"LANGUAGE", "de_CH:fr:en_GB"}},
       {"de-CH", "de", "fr", "en-GB", "en"}},
      {"LANGUAGE replaces the locale", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr"}}, {"fr"}},
      {"duplicates once", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:de_DE:de"}}, {"de", "de-DE"}},
      {"a LANGUAGE with nothing usable leaves the locale's",
       {{"LANG", "pt_BR.UTF-8"}, {"LANGUAGE", "::C:x_Y_Z:"}},
       {"pt-BR", "pt"}},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguagesFor(c.environment), c.languages) << c.name;
}

}  // namespace
}  // namespace tollaven
