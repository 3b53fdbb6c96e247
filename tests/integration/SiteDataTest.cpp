// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
#include "harness/ProcessTree.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/XServer.h"

namespace tollaven::harness {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const Environment kCleanStart{{"TOLLAVEN_CLEAN_START", "1"}};

// A value no file holds by chance.
std::string Marker() {
  std::random_device random;
  return "visit" + std::to_string(random()) + std::to_string(random());
}

// Every regular file below `root`, with its content.
std::map<std::string, std::string> FilesBelow(const std::string& root) {
  std::map<std::string, std::string> files;
  std::error_code error;
  if (!fs::exists(root, error)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
    if (entry.is_regular_file(error)) files[entry.path().string()] = ReadText(entry.path().string());
  }
  return files;
}

// Whether `content` holds `text`, as UTF-8 or as UTF-16 (how the browser
// keeps local storage).
bool Holds(const std::string& content, const std::string& text) {
  std::string wide;
  for (const char c : text) wide += std::string{c, '\0'};
  return content.find(text) != std::string::npos || content.find(wide) != std::string::npos;
}

std::string Listing(const std::map<std::string, std::string>& files) {
  std::string text;
  for (const auto& [path, content] : files) text += "  " + path + " (" + std::to_string(content.size()) + " bytes)\n";
  return text;
}

// The kiosk on one X server, restarted with the same HOME. The site sets a
// cookie with an expiry date and a session cookie, both holding the test's
// marker, and writes the marker to local storage and IndexedDB; then it
// reports what local storage held when the page came.
class SiteDataTest : public testing::Test {
 protected:
  SiteDataTest() {
    server.Set("/start", {200,
                          "<!doctype html><html><body><script>"
                          "const before = localStorage.getItem('mark') || 'none';"
                          "localStorage.setItem('mark', '" +
                              marker +
                              "');"
                              "const open = indexedDB.open('visits', 1);"
                              "open.onupgradeneeded = () => open.result.createObjectStore('visits');"
                              "open.onsuccess = () => {"
                              "  const change = open.result.transaction('visits', 'readwrite');"
                              "  change.objectStore('visits').put('" +
                              marker +
                              "', 'last');"
                              "  change.oncomplete = () => { new Image().src = '/report?stored&before=' + before; };"
                              "};"
                              "</script></body></html>",
                          "text/html; charset=utf-8",
                          0ms,
                          {"Set-Cookie: kept=" + marker + "; Max-Age=86400; Path=/",
                           "Set-Cookie: session=" + marker + "; Path=/"}});
    server.Set("/report", {200, "", "text/plain"});
    folder.WriteSite("site.txt", server.Url("/start") + "\n");
  }

  // One start of the kiosk until the page has stored its marker, ended by
  // `signal` and gone with all its processes; returns the page's report ("" when it sent none, the test failed).
  std::string Visit(const Environment& extra = {}, int signal = SIGTERM) {
    ++visits;
    Environment env = folder.Env(x.Display());
    env.insert(env.end(), extra.begin(), extra.end());
    Process kiosk(folder.Command({"site"}), env, folder.Path() + "/kiosk.log");
    std::vector<std::string> reports;
    const bool stored = WaitUntil([&] {
      reports.clear();
      for (const std::string& target : server.Requests()) {
        if (target.starts_with("/report?stored")) reports.push_back(target);
      }
      return static_cast<int>(reports.size()) >= visits;
    });
    // The browser's network and storage processes finish their writes after
    // the program has ended.
    const std::vector<pid_t> tree = ProcessTree(kiosk.Pid());
    kiosk.Signal(signal);
    EXPECT_TRUE(kiosk.Wait(kPatience)) << "the kiosk did not end";
    EXPECT_TRUE(WaitUntil([&] { return std::none_of(tree.begin(), tree.end(), IsAlive); }))
        << "the browser's processes outlived the kiosk";
    if (!stored) {
      ADD_FAILURE() << "visit " << visits << ": the page reported nothing\nkiosk output:\n"
                    << ReadText(folder.Path() + "/kiosk.log");
      return "";
    }
    return reports.back();
  }

  // The Cookie header of each visit's page request, in order.
  std::vector<std::string> CookiesSent() const { return server.HeaderSentWith("/start", "Cookie"); }
  // The Cookie header of the reports: what the page's own requests carried.
  std::vector<std::string> CookiesOfReports() const {
    std::set<std::string> reports;
    for (const std::string& target : server.Requests()) {
      if (target.starts_with("/report?stored")) reports.insert(target);
    }
    std::vector<std::string> cookies;
    for (const std::string& report : reports) {
      for (const std::string& value : server.HeaderSentWith(report, "Cookie")) cookies.push_back(value);
    }
    return cookies;
  }

  std::string Home() const { return folder.Path() + "/home"; }
  std::string DataFolder() const { return Home() + "/.local/share/tollaven"; }
  std::string CacheFolder() const { return Home() + "/.cache/tollaven"; }
  std::map<std::string, std::string> SiteData() const {
    std::map<std::string, std::string> files = FilesBelow(DataFolder());
    files.merge(FilesBelow(CacheFolder()));
    return files;
  }

  XServer x;
  HttpServer server;
  KioskFolder folder;
  const std::string marker = Marker();
  int visits = 0;
};

struct EndCase {
  const char* name;
  int signal;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class KeptData : public SiteDataTest, public testing::WithParamInterface<EndCase> {};

// An intranet page behind a login stays logged in when a supervisor
// restarts the kiosk, however the last one ended.
TEST_P(KeptData, CookiesLastAcrossARestartLikeTheRestOfTheStorage) {
  EXPECT_EQ(Visit({}, GetParam().signal), "/report?stored&before=none");
  EXPECT_EQ(Visit(), "/report?stored&before=" + marker) << "local storage was not kept";
  const std::vector<std::string> cookies = CookiesSent();
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[0], "") << "the first start had a cookie already";
  // A session cookie ends with the kiosk, as it ends with a closed browser.
  EXPECT_EQ(cookies[1], "kept=" + marker) << "after the restart";

  const auto mode = fs::status(DataFolder()).permissions();
  EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
      << "the folder with the logins is open to others";
}

INSTANTIATE_TEST_SUITE_P(SiteData, KeptData,
                         testing::Values(EndCase{"Terminated", SIGTERM}, EndCase{"Killed", SIGKILL}),
                         [](const testing::TestParamInfo<EndCase>& end) { return std::string(end.param.name); });

// A public kiosk: every start is clean, and nothing a visitor did is written.
TEST_F(SiteDataTest, CleanStartKeepsNothingFromOneStartToTheNextAndWritesNone) {
  EXPECT_EQ(Visit(kCleanStart), "/report?stored&before=none");
  EXPECT_EQ(Visit(kCleanStart), "/report?stored&before=none") << "local storage was kept";
  EXPECT_EQ(CookiesSent(), (std::vector<std::string>{"", ""})) << "a cookie outlived its start";
  // Within a start cookies still work: the page's own request carried both.
  for (const std::string& cookie : CookiesOfReports()) {
    EXPECT_NE(cookie.find("kept=" + marker), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("session=" + marker), std::string::npos) << cookie;
  }

  EXPECT_FALSE(fs::exists(DataFolder()));
  EXPECT_FALSE(fs::exists(CacheFolder()));
  const auto written = FilesBelow(Home());
  for (const auto& [path, content] : written) {
    EXPECT_FALSE(Holds(content, marker)) << path << " holds what the visitor's page stored\nfiles written:\n"
                                         << Listing(written);
  }
}

// Switching a kiosk to clean starts and back: the kept data is neither read
// nor changed meanwhile, and is there again afterwards.
TEST_F(SiteDataTest, CleanStartLeavesTheKeptDataAsItWas) {
  EXPECT_EQ(Visit(), "/report?stored&before=none");
  const auto kept = SiteData();
  ASSERT_FALSE(kept.empty()) << "nothing was kept";

  EXPECT_EQ(Visit(kCleanStart), "/report?stored&before=none") << "the clean start read the kept storage";
  EXPECT_TRUE(SiteData() == kept) << "before:\n" << Listing(kept) << "after:\n" << Listing(SiteData());

  EXPECT_EQ(Visit(), "/report?stored&before=" + marker);
  EXPECT_EQ(CookiesSent(), (std::vector<std::string>{"", "", "kept=" + marker}));
}

}  // namespace
}  // namespace tollaven::harness
