// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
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
  const char* name;
  const char* body;
  bool fails;
  const char* reason = "";
};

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
  if (std::string(GetParam().body).find("{tls}") != std::string::npos) tls.emplace();
  const auto expand = [&](const std::string& text) {
    const std::string origins = harness::ReplaceAll(text, "{tls}", tls ? tls->Url("") : "");
    return harness::ReplaceAll(origins, "{refused}", std::to_string(refused.Port()));
  };
  const std::string body = expand(GetParam().body);
  server.Set("/", {200, "<html><body>" + body + "</body></html>"});
  server.Set("/broken", {500, "broken"});
  server.Set("/outer", {200, "<html><body><iframe src='/missing-inner'></iframe></body></html>"});
  server.Set("/inner", {200, "<html><body>inner</body></html>"});
  folder.WriteSite("frames.txt", server.Url("/") + "\n");
  const std::string log = folder.Path() + "/kiosk.log";
  harness::Process kiosk(folder.Command({"frames", "-resolution", "800x600"}), folder.Env(x.Display()), log);
  ASSERT_TRUE(server.WaitFor("/", harness::kPatience));

  if (GetParam().fails) {
    EXPECT_EQ(kiosk.Wait(harness::kPatience), 2);
    const std::string reason = harness::ReplaceAll(expand(GetParam().reason), "{http}", server.Url(""));
    EXPECT_EQ(harness::KioskReports(harness::ReadText(log)), std::vector<std::string>{"tollaven: " + reason})
        << harness::ReadText(log);
  } else {
    ASSERT_TRUE(harness::FindKioskWindow(x.Display(), harness::kPatience));
    std::this_thread::sleep_for(2s);
    ASSERT_FALSE(kiosk.Wait(0ms)) << "ended though no frame document failed";
    harness::Run({"xdotool", "key", "Escape"}, x.Env());
    EXPECT_EQ(kiosk.Wait(harness::kPatience), 0);
  }
  EXPECT_EQ(harness::WaitForSize(x.Display(), 1280, 1024, 5s).width, 1280);
}

INSTANTIATE_TEST_SUITE_P(, FrameFailure, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<FramePage>& page) { return std::string(page.param.name); });

// Ports the engine refuses to use are refused without a network error.
TEST(PageFailure, ABlockedPortEndsTheKiosk) {
  harness::XServer x;
  harness::KioskFolder folder;
  folder.WriteSite("blocked.txt", "http://127.0.0.1:1/\n");
  const std::string log = folder.Path() + "/kiosk.log";
  harness::Process kiosk(folder.Command({"blocked", "-resolution", "800x600"}), folder.Env(x.Display()), log);
  EXPECT_EQ(kiosk.Wait(harness::kPatience), 2);
  EXPECT_EQ(harness::KioskReports(harness::ReadText(log)),
            std::vector<std::string>{"tollaven: cannot load http://127.0.0.1:1/: port blocked by the browser"});
  EXPECT_EQ(harness::WaitForSize(x.Display(), 1280, 1024, 5s).width, 1280);
}

}  // namespace
}  // namespace tollaven
