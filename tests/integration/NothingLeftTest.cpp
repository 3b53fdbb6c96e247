// SPDX-License-Identifier: MIT
// What a kiosk leaves behind once it has ended: no process of its own, and
// on standard error only its own lines. Both on an X server with no session
// bus, as xinit and startx give, with a page that plays media (GStreamer, the
// sound servers, the media session on D-Bus).
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/Windows.h"
#include "harness/XServer.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;
using harness::kPatience;

// One second of a 440 Hz tone, 8 kHz mono 16-bit PCM.
std::string Tone() {
  std::string samples;
  for (int i = 0; i < 8000; ++i) {
    const auto value = static_cast<std::int16_t>(i % 18 < 9 ? 6000 : -6000);
    samples.push_back(static_cast<char>(value & 0xff));
    samples.push_back(static_cast<char>((value >> 8) & 0xff));
  }
  const auto le32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
  };
  const auto le16 = [](std::uint16_t v) { return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; };
  return "RIFF" + le32(36 + static_cast<std::uint32_t>(samples.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
         le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(static_cast<std::uint32_t>(samples.size())) +
         samples;
}

// The processes, any user's, whose environment holds `entry`.
std::vector<std::string> ProcessesWith(const std::string& entry) {
  std::vector<std::string> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* each = readdir(proc)) {
    const std::string pid = each->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream environ("/proc/" + pid + "/environ");
    bool marked = false;
    for (std::string variable; !marked && std::getline(environ, variable, '\0');) marked = variable == entry;
    if (!marked) continue;
    std::ifstream cmdline("/proc/" + pid + "/cmdline");
    std::string program;
    std::getline(cmdline, program, '\0');
    found.push_back(pid + " " + program);
  }
  closedir(proc);
  return found;
}

std::string Listed(const std::vector<std::string>& lines) {
  std::ostringstream text;
  for (const std::string& line : lines) text << "\n  " << line;
  return text.str();
}

// The kiosk on its own X server with no session bus, its environment marked
// so that every process it starts, however far removed, can be found.
class KioskRun : public ::testing::Test {
 protected:
  KioskRun() {
    server_.Set("/tone.wav", {200, Tone(), "audio/wav"});
    // Plays as it loads, then reports; /fail then fails as a page the kiosk cannot load.
    server_.Set("/media",
                {200,
                 "<html><body>media<audio src='/tone.wav' autoplay loop></audio><video src='/tone.wav' autoplay "
                 "muted loop></video><script>"
                 "try { const c = new AudioContext(); const o = c.createOscillator(); o.connect(c.destination); "
                 "o.start(); } catch (e) {}"
                 "setTimeout(() => { new Image().src = '/report?played'; }, 1500);"
                 "if (location.search == '?then-fail') setTimeout(() => { location.href = '/missing'; }, 2500);"
                 "</script></body></html>"});
  }

  std::unique_ptr<harness::Process> Start(const std::string& address, const harness::Environment& extra = {}) {
    folder_.WriteSite("site.txt", address + "\n800x600\n");
    harness::Environment env = folder_.Env(x_.Display());
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", harness::kUnset);
    env.emplace_back("XDG_RUNTIME_DIR", harness::kUnset);
    env.emplace_back(mark_.substr(0, mark_.find('=')), mark_.substr(mark_.find('=') + 1));
    env.insert(env.end(), extra.begin(), extra.end());
    return std::make_unique<harness::Process>(folder_.Command({"site"}), env, Log());
  }

  void Escape() const { harness::Run({"xdotool", "key", "Escape"}, x_.Env()); }

  std::string Log() const { return folder_.Path() + "/kiosk.log"; }

  harness::XServer x_;
  harness::HttpServer server_;
  harness::KioskFolder folder_;
  const std::string mark_ = "TOLLAVEN_TEST_RUN=" + folder_.Path();
};

struct Ending {
  const char* name;
  const char* page;
  int status;
};

void PrintTo(const Ending& e, std::ostream* out) { *out << e.name; }

class NothingLeft : public KioskRun, public ::testing::WithParamInterface<Ending> {};

// GLib and libdbus autolaunch a session bus where none can be reached, with
// an accessibility bus beside it; nothing of the kiosk's may outlive it.
TEST_P(NothingLeft, NoProcessOfTheKiosksOutlivesIt) {
  const auto kiosk = Start(server_.Url(GetParam().page));
  ASSERT_TRUE(server_.WaitFor("/report?played", kPatience)) << harness::ReadText(Log());
  if (GetParam().status == 0) {
    ASSERT_TRUE(harness::FindKioskWindow(x_.Display(), kPatience));
    Escape();
  }
  EXPECT_EQ(kiosk->Wait(kPatience), GetParam().status) << harness::ReadText(Log());
  std::vector<std::string> left;
  EXPECT_TRUE(harness::WaitUntil([&] { return (left = ProcessesWith(mark_)).empty(); }, 10s))
      << "still running after the kiosk ended:" << Listed(left);
}

INSTANTIATE_TEST_SUITE_P(, NothingLeft,
                         ::testing::Values(Ending{"Escape", "/media", 0}, Ending{"FailedPage", "/media?then-fail", 2}),
                         [](const ::testing::TestParamInfo<Ending>& e) { return std::string(e.param.name); });

// The libraries' warnings (GStreamer's missing elements, the media
// session's D-Bus, the sound servers') stay off standard error, which holds
// the kiosk's own lines only; an operator's debug variable brings them back.
class OwnLinesOnly : public KioskRun {};

TEST_F(OwnLinesOnly, AMediaPageLeavesStandardErrorToTheKiosksLines) {
  const auto kiosk = Start(server_.Url("/media?then-fail"));
  EXPECT_EQ(kiosk->Wait(kPatience), 2);
  EXPECT_EQ(harness::ReadText(Log()), "tollaven: cannot load " + server_.Url("/missing") + ": HTTP status 404\n");
}

TEST_F(OwnLinesOnly, AnOperatorsDebugVariableStillWorks) {
  const auto kiosk = Start(server_.Url("/media?then-fail"), {{"G_MESSAGES_DEBUG", "all"}});
  EXPECT_EQ(kiosk->Wait(kPatience), 2);
  const std::string output = harness::ReadText(Log());
  std::vector<std::string> others;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && !line.starts_with("tollaven: ")) others.push_back(line);
  }
  EXPECT_FALSE(others.empty()) << "no library wrote anything:\n" << output;
  EXPECT_EQ(harness::KioskReports(output),
            std::vector<std::string>{"tollaven: cannot load " + server_.Url("/missing") + ": HTTP status 404"});
}

}  // namespace
}  // namespace tollaven
