// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
#include "harness/StalledPort.h"
#include "harness/Text.h"
#include "harness/TlsServer.h"
#include "harness/Waits.h"
#include "harness/Windows.h"
#include "harness/XServer.h"
#include "harness/Xrandr.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;

// A page whose body is `body`, with {refused} standing for a port nothing
// listens on and {tls} for an HTTPS server whose certificate no one signed;
// `fails` tells whether the kiosk must end with status 2, and
// `reason` what it then says ({http} is the test server's origin).
struct FramePage {
  // The name becomes the last part of the test's name, so each must be unique and hold only
  // letters, digits and underscores.
  const char* name;
  const char* body;
  bool fails;
  // Left empty for pages that must not fail; the test reads it only when `fails` is true.
  const char* reason = "";
};

// GoogleTest finds this by argument-dependent lookup and prints the page's name in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const FramePage& page, std::ostream* out) { *out << page.name; }

const FramePage kPages[] = {
    {"IframeNotFound", "<iframe src='/missing'></iframe>", true, "cannot load {http}/missing: HTTP status 404"},
    {"IframeServerError", "<iframe src='/broken'></iframe>", true, "cannot load {http}/broken: HTTP status 500"},
    {"IframeRefused", "<iframe src='http://127.0.0.1:{refused}/'></iframe>", true,
     "cannot load http://127.0.0.1:{refused}/: connection refused"},
    {"IframeUnknownHost", "<iframe src='http://nonexistent.invalid/'></iframe>", true,
     "cannot load http://nonexistent.invalid/: unknown host"},
    {"IframeUntrustedCertificate", "<iframe src='{tls}/'></iframe>", true,
     "cannot load {tls}/: TLS certificate not accepted: unknown issuer, wrong host"},
    {"IframeRedirectLoop", "<iframe src='/loop'></iframe>", true,
     "cannot load {http}/loop: more than 20 redirects (a redirect loop)"},
    {"NestedIframeNotFound", "<iframe src='/outer'></iframe>", true,
     "cannot load {http}/missing-inner: HTTP status 404"},
    {"IframeAddedLaterRefused",
     "<script>setTimeout(() => { const f = document.createElement('iframe');"
     " f.src = 'http://127.0.0.1:{refused}/late'; document.body.appendChild(f); }, 300);</script>",
     true, "cannot load http://127.0.0.1:{refused}/late: connection refused"},
    {"SubresourcesFailing",
     "<img src='/missing.png'><img src='http://127.0.0.1:{refused}/x.png'><script src='/missing.js'></script>"
     "<link rel=stylesheet href='/missing.css'><script>fetch('http://127.0.0.1:{refused}/api').catch(() => {});"
     "fetch('/missing.json');</script>",
     false},
    {"GoodIframe", "<iframe src='/inner'></iframe>", false},
};

// Holds no state: the test body builds its own display, servers and folder, so no page sees what
// another left behind.
class FrameFailure : public ::testing::TestWithParam<FramePage> {};

// A failed document in any frame ends the kiosk like a failed page; failing
// images, scripts, style sheets and fetches do not.
TEST_P(FrameFailure, EndsOnlyForFailedFrameDocuments) {
  harness::XServer x;
  harness::HttpServer server;
  harness::ClosedPort refused;
  harness::KioskFolder folder;
  // Only where a page needs one: it makes a key at start.
  std::optional<harness::TlsServer> tls;
  // The body alone decides this, so a reason that mentions {tls} needs a body that does too;
  // otherwise the placeholder would turn into an empty string.
  if (std::string(GetParam().body).find("{tls}") != std::string::npos) tls.emplace();
  const auto expand = [&](const std::string& text) {
    const std::string origins = harness::ReplaceAll(text, "{tls}", tls ? tls->Url("") : "");
    return harness::ReplaceAll(origins, "{refused}", std::to_string(refused.Port()));
  };
  const std::string body = expand(GetParam().body);
  // The paths with "missing" in them are deliberately not set up here: the expected reasons count
  // on the server answering them with 404.
  server.Set("/", {200, "<html><body>" + body + "</body></html>"});
  server.Set("/broken", {500, "broken"});
  // Redirects to itself, so following it never reaches a document and the limit on redirects has
  // to stop it.
  server.Set("/loop", {302, "", "text/html", 0ms, {"Location: /loop"}});
  server.Set("/outer", {200, "<html><body><iframe src='/missing-inner'></iframe></body></html>"});
  server.Set("/inner", {200, "<html><body>inner</body></html>"});
  folder.WriteSite("frames.txt", server.Url("/") + "\n");
  const std::string log = folder.Path() + "/kiosk.log";
  // Declared last, so that it is destroyed before the display and the servers it uses, also when
  // an assertion returns early.
  harness::Process kiosk(folder.Command({"frames", "-resolution", "800x600"}), folder.Env(x.Display()), log);
  ASSERT_TRUE(server.WaitFor("/", harness::kPatience));

  if (GetParam().fails) {
    EXPECT_EQ(kiosk.Wait(harness::kPatience), 2);
    // {http} is filled in only here, because the bodies reach the test server through relative
    // addresses such as '/missing'.
    const std::string reason = harness::ReplaceAll(expand(GetParam().reason), "{http}", server.Url(""));
    // Compares the whole list, so a second report fails the test just as a missing or different
    // one does.
    EXPECT_EQ(harness::KioskReports(harness::ReadText(log)), std::vector<std::string>{"tollaven: " + reason})
        << harness::ReadText(log);
  } else {
    ASSERT_TRUE(harness::FindKioskWindow(x.Display(), harness::kPatience));
    // That nothing ends the kiosk can only be seen by waiting: this gives the failing subresources
    // time to be asked for and to do their harm, if they did any.
    std::this_thread::sleep_for(2s);
    // A wait of zero only looks: an empty result means the process is still running.
    ASSERT_FALSE(kiosk.Wait(0ms)) << "ended though no frame document failed";
    harness::Run({"xdotool", "key", "Escape"}, x.Env());
    EXPECT_EQ(kiosk.Wait(harness::kPatience), 0);
  }
  // Whichever way the kiosk ended, the switch to 800x600 must have been undone.
  EXPECT_EQ(harness::WaitForSize(x.Display(), 1280, 1024, 5s).width, 1280);
}

// The empty first argument leaves out the prefix, and the lambda names each case after its page
// instead of its index.
INSTANTIATE_TEST_SUITE_P(, FrameFailure, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<FramePage>& page) { return std::string(page.param.name); });

// Ports the engine refuses to use are refused without a network error.
TEST(PageFailure, ABlockedPortEndsTheKiosk) {
  harness::XServer x;
  harness::KioskFolder folder;
  // Port 1 is on the Fetch standard's list of blocked ports, so the expected reason is the block
  // and not a refused connection, whether or not something listens there.
  folder.WriteSite("blocked.txt", "http://127.0.0.1:1/\n");
  const std::string log = folder.Path() + "/kiosk.log";
  harness::Process kiosk(folder.Command({"blocked", "-resolution", "800x600"}), folder.Env(x.Display()), log);
  EXPECT_EQ(kiosk.Wait(harness::kPatience), 2);
  EXPECT_EQ(harness::KioskReports(harness::ReadText(log)),
            std::vector<std::string>{"tollaven: cannot load http://127.0.0.1:1/: port blocked by the browser"});
  EXPECT_EQ(harness::WaitForSize(x.Display(), 1280, 1024, 5s).width, 1280);
}

// Operators whose pages embed another site's widget may let a frame fail:
// each failed frame is said and the page goes on, for a widget's host that
// has no name, a missing document and one that never answers (the bound
// shortened for the test); the page's own failures still end the kiosk.
TEST(FrameErrors, IgnoredTheyAreSaidAndThePageGoesOnUntilItsOwnFailure) {
  harness::XServer x;
  harness::HttpServer server;
  harness::StalledPort stalled;
  harness::KioskFolder folder;
  const std::string never = "http://127.0.0.1:" + std::to_string(stalled.Port()) + "/never";
  // The script waits 4 s so that the stalled frame, given up after 2 s, is reported before the
  // page's own failure. '/alive' is not set up either; onload and onerror both lead on to '/gone',
  // so the image's failure does not matter, and its request is made before the page is left.
  server.Set("/", {200, "<html><body><iframe src='http://widgets.invalid/w'></iframe><iframe src='/missing'>"
                        "</iframe><iframe src='" + never + "'></iframe><script>setTimeout(() => {"
                        " const i = new Image(); i.onload = i.onerror = () => { location.href = '/gone'; };"
                        " i.src = '/alive'; }, 4000);</script></body></html>"});
  folder.WriteSite("frames.txt", server.Url("/") + "\n");
  const std::string log = folder.Path() + "/kiosk.log";
  auto env = folder.Env(x.Display());
  env.insert(env.end(), {{"TOLLAVEN_FRAME_ERRORS", "ignore"}, {"TOLLAVEN_RESPONSE_TIMEOUT", "2"}});
  harness::Process kiosk(folder.Command({"frames", "-resolution", "800x600"}), env, log);
  // This request comes 4 s into the page's life, so seeing it shows that the page's script
  // outlived the failed frames.
  ASSERT_TRUE(server.WaitFor("/alive", harness::kPatience)) << harness::ReadText(log);
  EXPECT_EQ(kiosk.Wait(harness::kPatience), 2);
  std::vector<std::string> lines = harness::KioskReports(harness::ReadText(log));
  // Three frames and the page itself. This must stop the test on a mismatch, since back() and
  // pop_back() below are undefined on an empty vector.
  ASSERT_EQ(lines.size(), 4U) << harness::ReadText(log);
  EXPECT_EQ(lines.back(), "tollaven: cannot load " + server.Url("/gone") + ": HTTP status 404");
  lines.pop_back();
  // The frames load side by side and may fail in any order; only the page's own failure, taken off
  // above, has a fixed place at the end.
  std::sort(lines.begin(), lines.end());
  const std::string goesOn = "; the page goes on (TOLLAVEN_FRAME_ERRORS=ignore)";
  std::vector<std::string> frames{"tollaven: cannot load " + never + ": no response within 2 s" + goesOn,
                                  "tollaven: cannot load " + server.Url("/missing") + ": HTTP status 404" + goesOn,
                                  "tollaven: cannot load http://widgets.invalid/w: unknown host" + goesOn};
  // The expected lines need sorting too, as their order depends on the port numbers, which differ
  // from run to run.
  std::sort(frames.begin(), frames.end());
  EXPECT_EQ(lines, frames);
  EXPECT_EQ(harness::WaitForSize(x.Display(), 1280, 1024, 5s).width, 1280);
}

TEST(FrameErrors, AValueThatIsNeitherChoiceIsSaidAndAFailedFrameEndsTheKiosk) {
  harness::XServer x;
  harness::HttpServer server;
  harness::KioskFolder folder;
  server.Set("/", {200, "<html><body><iframe src='/missing'></iframe></body></html>"});
  folder.WriteSite("frames.txt", server.Url("/") + "\n");
  const std::string log = folder.Path() + "/kiosk.log";
  auto env = folder.Env(x.Display());
  env.emplace_back("TOLLAVEN_FRAME_ERRORS", "skip");
  // Started without -resolution, so there is no screen size to check at the end.
  harness::Process kiosk(folder.Command({"frames"}), env, log);
  EXPECT_EQ(kiosk.Wait(harness::kPatience), 2);
  // Not sorted, because the order counts: the complaint about the setting comes before the failed
  // frame, whose line lacks the "page goes on" ending.
  EXPECT_EQ(harness::KioskReports(harness::ReadText(log)),
            (std::vector<std::string>{
                "tollaven: TOLLAVEN_FRAME_ERRORS=skip is neither end nor ignore; a frame that cannot be loaded ends "
                "the kiosk",
                "tollaven: cannot load " + server.Url("/missing") + ": HTTP status 404"}));
}

}  // namespace
}  // namespace tollaven
