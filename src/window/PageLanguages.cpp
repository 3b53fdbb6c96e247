// SPDX-License-Identifier: MIT
#include "window/PageLanguages.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace tollaven {
namespace {

constexpr const char* kWithoutLanguage = "en-US";

bool AllOf(std::string_view text, bool (*test)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Cased(std::string_view text, char (*change)(char)) {
  std::string cased(text);
  std::transform(cased.begin(), cased.end(), cased.begin(), change);
  return cased;
}

// A locale's modifier that names a script or a variant in a language tag;
// the rest (@euro, @iqtelif, ...) say nothing a page can use.
struct Modifier {
  std::string_view name;
  std::string_view script;
  std::string_view variant;
};
constexpr Modifier kModifiers[] = {
    {"latin", "Latn", ""},
    {"cyrillic", "Cyrl", ""},
    {"devanagari", "Deva", ""},
    {"valencia", "", "valencia"},
};

// Splits `text` at the first `separator`: what comes before it stays in
// `text`, what follows is returned (nullopt when there is no separator).
std::optional<std::string_view> SplitOff(std::string_view& text, char separator) {
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(at + 1);
  text = text.substr(0, at);
  return rest;
}

// GNU gettext ignores LANGUAGE in these alone: "C.UTF-8" is another locale.
bool IsPlainC(std::string_view locale) { return locale == "C" || locale == "POSIX"; }

std::optional<std::string> First(const LocaleVariable& environment, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto value = environment(name); value && !value->empty()) return value;
  }
  return std::nullopt;
}

// Adds `tag` and, for a tag with more than a language, the language alone.
void Add(std::vector<std::string>& languages, const std::string& tag) {
  const auto add = [&languages](std::string language) {
    if (std::find(languages.begin(), languages.end(), language) == languages.end()) {
      languages.push_back(std::move(language));
    }
  };
  add(tag);
  if (const std::size_t dash = tag.find('-'); dash != std::string::npos) add(tag.substr(0, dash));
}

}  // namespace

std::optional<std::string> LanguageTagOf(std::string_view localeName) {
  std::string_view language = localeName;
  const std::string modifier = Cased(SplitOff(language, '@').value_or(""), Lower);
  SplitOff(language, '.');  // the codeset
  const std::optional<std::string_view> region = SplitOff(language, '_');
  if (!AllOf(language, IsLetter) || language.size() < 2 || language.size() > 3) return std::nullopt;
  if (region && !(region->size() == 2 && AllOf(*region, IsLetter)) &&
      !(region->size() == 3 && AllOf(*region, IsDigit))) {
    return std::nullopt;
  }
  const auto known =
      std::find_if(std::begin(kModifiers), std::end(kModifiers), [&](const Modifier& m) { return m.name == modifier; });
  const Modifier none{};
  const Modifier& named = known != std::end(kModifiers) ? *known : none;
  std::string tag = Cased(language, Lower);
  const auto subtag = [&tag](std::string_view part) {
    if (!part.empty()) tag.append(1, '-').append(part);
  };
  subtag(named.script);
  if (region) subtag(Cased(*region, Upper));
  subtag(named.variant);
  return tag;
}

std::vector<std::string> PageLanguages(const LocaleVariable& environment) {
  std::vector<std::string> languages;
  const std::optional<std::string> locale = First(environment, {"LC_ALL", "LC_MESSAGES", "LANG"});
  if (locale && !IsPlainC(*locale)) {
    const std::string list = environment("LANGUAGE").value_or("");
    std::optional<std::string_view> rest = list;
    while (rest) {
      std::string_view entry = *rest;
      rest = SplitOff(entry, ':');
      if (const auto tag = LanguageTagOf(entry)) Add(languages, *tag);
    }
    if (languages.empty()) {
      if (const auto tag = LanguageTagOf(*locale)) Add(languages, *tag);
    }
  }
  if (languages.empty()) languages.emplace_back(kWithoutLanguage);
  return languages;
}

}  // namespace tollaven
