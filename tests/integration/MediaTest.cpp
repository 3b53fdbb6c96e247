// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/Compositor.h"
#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
#include "harness/TestMedia.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/XServer.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;

constexpr int kMediaSeconds = 10;

// The page's media element `m` tells the server once it has played a second
// by itself (`/report?playing`, with the frames shown so far and a second
// later, or, for a video, once a later frame was shown, up to 5 s in: a
// loaded machine holds a decoder back for a moment), or why it did not
// (`/report?failed=...`): an error, a refused play(), or still paused long
// after it should have started.
constexpr const char* kWatch = R"(
function report(q) { new Image().src = '/report?' + q; }
function frames(m) { return m.getVideoPlaybackQuality ? m.getVideoPlaybackQuality().totalVideoFrames : 0; }
function watch(m) {
  let first = -1;
  m.addEventListener('error', () => report('failed=MediaError' + m.error.code));
  const check = setInterval(() => {
    if (m.paused || m.currentTime < 1) return;
    if (first < 0) first = frames(m);
    const noLaterFrame = m instanceof HTMLVideoElement && frames(m) <= first;
    if (m.currentTime < 2 || (noLaterFrame && m.currentTime < 5)) return;
    clearInterval(check);
    report('playing&frames=' + first + '&later=' + frames(m));
  }, 50);
  setTimeout(() => report('failed=still-at-' + m.currentTime + (m.paused ? '-paused' : '')), 20000);
}
)";

std::string Page(const std::string& body, const std::string& script = "") {
  return std::string("<!doctype html><html><head><script>") + kWatch + "</script></head><body>" + body + "<script>" +
         script + "</script></body></html>";
}

enum class Backend { X11, Wayland };

// Frames counted by the page at the first second played and later (see kWatch).
struct Played {
  int first = -1;
  int later = -1;
};

// The number after `name=` in a report.
int ReportNumber(const std::string& report, const std::string& name) {
  const std::size_t at = report.find(name + "=");
  return at == std::string::npos ? -1 : std::stoi(report.substr(at + name.size() + 1));
}

// The real kiosk on a private X server or headless compositor, sound going
// nowhere, showing pages of the test's own server.
class MediaTest : public testing::Test {
 protected:
  void Serve(const std::string& path, MediaKind kind, int seconds = kMediaSeconds) {
    const MediaFile media = MakeMedia(kind, seconds);
    server.Set(path, {200, media.bytes, media.contentType});
  }

  void Start(const std::string& pagePath, Backend backend = Backend::X11) {
    folder.WriteSite("media.txt", server.Url(pagePath) + "\n");
    Environment env;
    if (backend == Backend::X11) {
      x = std::make_unique<XServer>();
      env = folder.Env(x->Display());
      const Environment silent = SilentAudio();
      env.insert(env.end(), silent.begin(), silent.end());
    } else {
      compositor = std::make_unique<Compositor>(Compositor::Kind::Phoc);
      env = folder.WaylandEnv(compositor->Env(), SilentAudio());
    }
    kiosk = std::make_unique<Process>(folder.Command({"media"}), env, folder.Path() + "/kiosk.log");
  }

  // The page's verdict: nullopt with the test failed when it said nothing,
  // or said the media did not play.
  std::optional<Played> Verdict() const {
    std::string report;
    const bool said = WaitUntil(
        [&] {
          for (const std::string& target : server.Requests()) {
            if (!target.starts_with("/report?")) continue;
            report = target;
            return true;
          }
          return false;
        },
        kPatience + 20s);
    if (!said) {
      ADD_FAILURE() << "the page reported nothing\n" << Log();
      return std::nullopt;
    }
    if (!report.starts_with("/report?playing")) {
      ADD_FAILURE() << "the media did not play: " << report << "\n" << Log();
      return std::nullopt;
    }
    return Played{ReportNumber(report, "frames"), ReportNumber(report, "later")};
  }

  std::string Log() const { return "kiosk output:\n" + ReadText(folder.Path() + "/kiosk.log"); }

  HttpServer server;
  KioskFolder folder;
  std::unique_ptr<XServer> x;
  std::unique_ptr<Compositor> compositor;
  std::unique_ptr<Process> kiosk;
};

struct AutoplayCase {
  const char* name;
  Backend backend;
  std::string body;
  std::string script;
};

void PrintTo(const AutoplayCase& c, std::ostream* out) { *out << c.name; }

class Autoplay : public MediaTest, public testing::WithParamInterface<AutoplayCase> {};

// Nobody is there to click: media with sound starts by itself, and so does
// muted media, as it always did.
TEST_P(Autoplay, MediaPlaysByItselfWithNoVisitor) {
  const AutoplayCase& c = GetParam();
  Serve("/movie.webm", MediaKind::WebmWithSound);
  Serve("/tone.wav", MediaKind::WavTone);
  server.Set("/page", {200, Page(c.body, c.script)});
  // Another site's frame: the same server under another name.
  server.Set("/frame", {200, Page("<video id=m autoplay src=/movie.webm></video>", "watch(m);")});
  Start("/page", c.backend);
  EXPECT_TRUE(Verdict());
}

INSTANTIATE_TEST_SUITE_P(
    Media, Autoplay,
    testing::Values(
        AutoplayCase{"VideoWithSound", Backend::X11, "<video id=m autoplay src=/movie.webm></video>", "watch(m);"},
        AutoplayCase{"AudioElement", Backend::X11, "<audio id=m autoplay src=/tone.wav></audio>", "watch(m);"},
        AutoplayCase{"PlayCalledFromATimer", Backend::X11, "<video id=m src=/movie.webm></video>",
                     "watch(m); setTimeout(() => m.play().catch(e => report('failed=' + e.name)), 300);"},
        AutoplayCase{"VideoInAFrameOfAnotherSite", Backend::X11, "",
                     "const f = document.createElement('iframe');"
                     " f.src = location.href.replace('127.0.0.1', 'localhost').replace('/page', '/frame');"
                     " document.body.append(f);"},
        AutoplayCase{"MutedVideo", Backend::X11, "<video id=m autoplay muted src=/movie.webm></video>", "watch(m);"},
        AutoplayCase{"VideoWithSoundOnWayland", Backend::Wayland, "<video id=m autoplay src=/movie.webm></video>",
                     "watch(m);"}),
    [](const testing::TestParamInfo<AutoplayCase>& page) { return std::string(page.param.name); });

// The GStreamer elements this machine lacks to make and play `kind`, as a
// line for a skipped test; empty when it has them all.
std::string Lacking(MediaKind kind) {
  std::string names;
  for (const auto& missing : {MissingPlayers(kind), MissingMakers(kind)}) {
    for (const std::string& element : missing) names += " " + element;
  }
  if (names.empty()) return "";
  return "GStreamer lacks" + names +
         " (gstreamer1.0-libav plays H.264 and AAC, gstreamer1.0-plugins-ugly makes H.264 test files)";
}

// H.264 and AAC, the most common signage formats, where the libav plugins are
// installed (the package recommends them; CI installs them).
TEST_F(MediaTest, H264VideoWithAacSoundPlaysAndItsFramesAdvance) {
  if (const std::string lacking = Lacking(MediaKind::Mp4H264Aac); !lacking.empty()) GTEST_SKIP() << lacking;
  Serve("/movie.mp4", MediaKind::Mp4H264Aac);
  server.Set("/page", {200, Page("<video id=m autoplay src=/movie.mp4></video>", "watch(m);")});
  Start("/page");
  const auto played = Verdict();
  ASSERT_TRUE(played);
  EXPECT_GT(played->first, 0) << "no frame shown after a second";
  EXPECT_GT(played->later, played->first) << "no frame shown in the 4 s after";
}

constexpr int kHlsSeconds = 4;
constexpr const char* kHlsPage = "<video id=m autoplay src=/hls/stream.m3u8></video>";

// Serves the stream's playlist and, of its segments, those `keep` takes.
void ServeHls(HttpServer& server, const std::function<bool(const std::string& segment)>& keep) {
  for (const auto& [name, file] : MakeHlsStream(kHlsSeconds)) {
    if (name == kHlsPlaylist || keep(name)) server.Set("/hls/" + name, {200, file.bytes, file.contentType});
  }
}

// An HLS stream plays in the video element itself, as it does in Safari,
// and the element says it can play one.
TEST_F(MediaTest, HlsStreamPlaysInTheVideoElement) {
  if (const std::string lacking = Lacking(MediaKind::HlsH264Aac); !lacking.empty()) GTEST_SKIP() << lacking;
  ServeHls(server, [](const std::string&) { return true; });
  server.Set("/page", {200, Page(kHlsPage,
                                 "if (m.canPlayType('application/vnd.apple.mpegurl') === '')"
                                 " report('failed=canPlayType-empty'); watch(m);")});
  Start("/page");
  const auto played = Verdict();
  ASSERT_TRUE(played);
  EXPECT_GT(played->later, played->first) << "no frame shown in the 4 s after the first";
}

struct BrokenStreamCase {
  const char* name;
  std::function<bool(const std::string& segment)> keep;
};

void PrintTo(const BrokenStreamCase& c, std::ostream* out) { *out << c.name; }

class BrokenHlsStream : public MediaTest, public testing::WithParamInterface<BrokenStreamCase> {};

// A stream the server cannot send whole fails as a video whose file is
// missing does: the element's error event, soon, and the kiosk goes on
// showing the page (a video is not a page that failed to load).
TEST_P(BrokenHlsStream, FailsAsAFailingVideoDoes) {
  if (const std::string lacking = Lacking(MediaKind::HlsH264Aac); !lacking.empty()) GTEST_SKIP() << lacking;
  ServeHls(server, GetParam().keep);
  server.Set("/page", {200, Page(kHlsPage,
                                 "m.addEventListener('error', () => report('error=' + m.error.code));"
                                 " setTimeout(() => report('no-error-after-20-s'), 20000);")});
  Start("/page");
  const auto report = server.WaitFor("/report?", kPatience + 20s);
  ASSERT_TRUE(report) << "the page reported nothing\n" << Log();
  EXPECT_TRUE(report->starts_with("/report?error=")) << *report << "\n" << Log();
  EXPECT_FALSE(kiosk->Wait(0ms)) << "the kiosk ended\n" << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Media, BrokenHlsStream,
    testing::Values(BrokenStreamCase{"EverySegmentMissing", [](const std::string&) { return false; }},
                    BrokenStreamCase{"SegmentsAfterTheFirstMissing",
                                     [](const std::string& segment) { return segment == "segment000.ts"; }}),
    [](const testing::TestParamInfo<BrokenStreamCase>& stream) { return std::string(stream.param.name); });

constexpr int kLoopSeconds = 3;
constexpr int kLoopPasses = 3;

// The page reports every wrap of its looping video: the pass, the last time
// it read before the wrap, the duration and whether `loop` is still set; and
// it reports an `ended` or `pause` event, which a looping video never fires.
constexpr const char* kLoopWatch = R"(
  let passes = 0, last = 0;
  m.addEventListener('ended', () => report('failed=ended'));
  m.addEventListener('pause', () => report('failed=pause-at-' + m.currentTime));
  m.addEventListener('error', () => report('failed=MediaError' + m.error.code));
  setInterval(() => {
    const t = m.currentTime;
    if (t < last - 0.2) {
      passes++;
      report('pass=' + passes + '&reached=' + last + '&duration=' + m.duration +
             '&loop=' + (m.loop && m.hasAttribute('loop')));
    }
    last = t;
  }, 10);
)";

// The number after `name=` in a report, as a real number.
double ReportReal(const std::string& report, const std::string& name) {
  const std::size_t at = report.find(name + "=");
  return at == std::string::npos ? -1 : std::stod(report.substr(at + name.size() + 1));
}

struct LoopCase {
  const char* name;
  MediaKind kind;
  std::string body;
  std::string script = "";
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class LoopingVideo : public MediaTest, public testing::WithParamInterface<LoopCase> {};

// Signage loops often end on a logo card: every pass plays to the clip's end
// before it starts again, the page sees no `ended` and keeps its `loop`,
// whether the video plays by itself, is started by a script, or is told to
// loop while it plays.
TEST_P(LoopingVideo, PlaysToItsEndOnEveryPass) {
  const LoopCase& c = GetParam();
  if (const std::string lacking = Lacking(c.kind); !lacking.empty()) GTEST_SKIP() << lacking;
  Serve("/clip", c.kind, kLoopSeconds);
  server.Set("/page", {200, Page(c.body, c.script + kLoopWatch)});
  Start("/page");
  std::vector<std::string> passes;
  std::string failure;
  WaitUntil(
      [&] {
        passes.clear();
        for (const std::string& target : server.Requests()) {
          if (target.starts_with("/report?pass=")) passes.push_back(target);
          if (target.starts_with("/report?failed=")) failure = target;
        }
        return !failure.empty() || passes.size() >= kLoopPasses;
      },
      kPatience + std::chrono::seconds(kLoopSeconds * kLoopPasses));
  std::string seen;
  for (const std::string& pass : passes) seen += "\n  " + pass;
  ASSERT_EQ(failure, "") << "passes:" << seen << "\n" << Log();
  ASSERT_GE(passes.size(), kLoopPasses) << "the video did not loop " << kLoopPasses << " times; passes:" << seen << "\n"
                                        << Log();
  for (const std::string& pass : passes) {
    EXPECT_GE(ReportReal(pass, "reached"), ReportReal(pass, "duration") - 0.3) << "wrapped before the end: " << pass;
    EXPECT_NE(pass.find("loop=true"), std::string::npos) << pass;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Media, LoopingVideo,
    testing::Values(LoopCase{"H264Aac", MediaKind::Mp4H264Aac, "<video id=m autoplay loop src=/clip></video>"},
                    LoopCase{"Vp9Opus", MediaKind::WebmVp9Opus, "<video id=m autoplay loop src=/clip></video>"},
                    LoopCase{"Vp9OpusPlayedFromATimer", MediaKind::WebmVp9Opus, "<video id=m loop src=/clip></video>",
                             "setTimeout(() => m.play(), 300);"},
                    LoopCase{"H264AacToldToLoopWhilePlaying", MediaKind::Mp4H264Aac,
                             "<video id=m autoplay src=/clip></video>", "setTimeout(() => { m.loop = true; }, 500);"}),
    [](const testing::TestParamInfo<LoopCase>& clip) { return std::string(clip.param.name); });

}  // namespace
}  // namespace tollaven::harness
