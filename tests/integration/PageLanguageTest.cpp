// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/PageReport.h"
#include "harness/Process.h"
#include "harness/XServer.h"

namespace tollaven::harness {
namespace {

// What a page's date line does: a number and a date in the visitor's
// languages; an invalid tag makes Intl throw a RangeError.
constexpr const char* kPage = R"(<!doctype html><html><body><script>
function shown(format) { try { return format(); } catch (e) { return e.name; } }
const number = shown(() => new Intl.NumberFormat(navigator.languages).format(1234.5));
const date = shown(() => new Date(Date.UTC(2024, 0, 31)).toLocaleDateString(navigator.language, {timeZone: 'UTC'}));
fetch('/report' + location.search + '&languages=' + navigator.languages.join(',') + '&language=' + navigator.language +
      '&number=' + encodeURIComponent(number) + '&date=' + encodeURIComponent(date));
</script></body></html>)";

std::string PercentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

struct LocaleCase {
  const char* name;
  Environment locale;
  std::string acceptLanguage;
  std::string report;  // the page's report, decoded
};

// The request's header and what the page's scripts see agree, and Intl takes
// them, whatever locale the machine was left with. The engine puts only the
// first language in navigator.languages (less to tell visitors apart by).
TEST(PageLanguage, PagesSeeValidLanguagesInTheRequestAndInTheirScripts) {
  const LocaleCase cases[] = {
      {"C.UTF-8, a container's default",
       {{"LANG", "C.UTF-8"}},
       "en-US",
       "languages=en-US&language=en-US&number=1,234.5&date=1/31/2024"},
      {"German in Germany",
       {{"LANG", "de_DE.UTF-8"}},
       "de-DE,de;q=0.90",
       "languages=de-DE&language=de-DE&number=1.234,5&date=31.1.2024"},
      {"LANGUAGE under C.UTF-8",
       {{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr:de"}},
       "fr,de;q=0.90",
       "languages=fr&language=fr&number=1\u202F234,5&date=31/01/2024"},
  };
  XServer x;
  HttpServer server;
  KioskFolder folder;
  server.Set("/page", {200, kPage});
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Environment env = folder.Env(x.Display());
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE"}) env.emplace_back(name, kUnset);
    env.insert(env.end(), c.locale.begin(), c.locale.end());
    const PageReport report = ReportOfOneRun(folder, server, "/page", env);
    EXPECT_EQ(report.status, 128 + SIGTERM) << report.log;
    ASSERT_TRUE(report.seen) << report.log;
    EXPECT_EQ(PercentDecoded(*report.seen), c.report);
    EXPECT_EQ(server.HeaderSentWith(report.page, "Accept-Language"), std::vector<std::string>{c.acceptLanguage});
  }
}

}  // namespace
}  // namespace tollaven::harness
