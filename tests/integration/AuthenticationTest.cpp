// SPDX-License-Identifier: MIT
// Pages and frames behind HTTP basic authentication: credentials in the
// address, and the engine's login box.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
#include "harness/Screenshot.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/Windows.h"
#include "harness/XServer.h"
#include "harness/Xrandr.h"

namespace tollaven {
namespace {

using namespace std::chrono_literals;
using harness::kPatience;

constexpr const char* kCredentials = "kiosk:s3cret";

class Authentication : public ::testing::Test {
 protected:
  Authentication() {
    server_.Set("/board", {200, Page("board"), "text/html; charset=utf-8", 0ms, {}, kCredentials});
    server_.Set("/frame", {200, Page("frame"), "text/html; charset=utf-8", 0ms, {}, kCredentials});
  }

  // A page that tells the server it has loaded; the report itself asks for no credentials.
  std::string Page(const std::string& name) const {
    return "<html><body>" + name + "<img src='" + server_.Url("/report?" + name) + "'></body></html>";
  }

  // {http} is the server's origin with `user` in it, {other} the same server
  // under another name, so another origin.
  std::string Expand(const std::string& text, const std::string& user) const {
    const std::string port = std::to_string(server_.Port());
    return harness::ReplaceAll(harness::ReplaceAll(text, "{http}", "http://" + user + "127.0.0.1:" + port), "{other}",
                               "http://" + user + "localhost:" + port);
  }

  std::unique_ptr<harness::Process> Start(const std::string& address,
                                          const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    folder_.WriteSite("site.txt", address + "\n800x600\n");
    auto env = folder_.Env(x_.Display());
    env.insert(env.end(), settings.begin(), settings.end());
    return std::make_unique<harness::Process>(folder_.Command({"site"}), env, Log());
  }

  std::string Log() const { return folder_.Path() + "/kiosk.log"; }
  std::string Output() const { return "kiosk output:\n" + harness::ReadText(Log()); }

  harness::XServer x_;
  harness::HttpServer server_;
  harness::KioskFolder folder_;
};

// Line 1 of the site file, with {user} for the credentials in it.
struct AddressCase {
  const char* name;
  const char* address;
  const char* credentials;  // put in the address as {user}
  const char* reason;       // empty: the page loads and the kiosk runs on
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

class CredentialsInTheAddress : public Authentication, public ::testing::WithParamInterface<AddressCase> {};

// An unattended screen logs in with the address's credentials; refused ones
// end the kiosk at once, saying so without the password, rather than leave
// a login box nobody answers.
TEST_P(CredentialsInTheAddress, LogInOrEndSayingTheyWereRefused) {
  const AddressCase& c = GetParam();
  server_.Set("/framed", {200, "<html><body><iframe src='" + Expand("{other}/frame", c.credentials) +
                                   "'></iframe></body></html>"});
  const auto kiosk = Start(Expand(c.address, c.credentials));
  const std::string reason = c.reason;
  if (reason.empty()) {
    EXPECT_TRUE(server_.WaitFor("/report?", kPatience)) << Output();
    EXPECT_FALSE(kiosk->Wait(2s)) << Output();
    return;
  }
  EXPECT_EQ(kiosk->Wait(kPatience), 2) << Output();
  EXPECT_EQ(harness::KioskReports(harness::ReadText(Log())),
            std::vector<std::string>{
                "tollaven: " + harness::ReplaceAll(Expand(reason, "kiosk@"), "{port}", std::to_string(server_.Port()))})
      << Output();
  EXPECT_EQ(harness::CurrentMode(x_.Display()).width, 1280);
}

INSTANTIATE_TEST_SUITE_P(
    , CredentialsInTheAddress,
    ::testing::Values(AddressCase{"Right", "{http}/board", "kiosk:s3cret@", ""},
                      AddressCase{"RightInAFrame", "{http}/framed", "kiosk:s3cret@", ""},
                      AddressCase{"Wrong", "{http}/board", "kiosk:wrong@",
                                  "cannot load {http}/board: user name and password refused (HTTP status 401)"},
                      // The frame's server is named, by its origin.
                      AddressCase{"WrongInAFrame", "{http}/framed", "kiosk:wrong@",
                                  "cannot load http://localhost:{port}/: user name and password refused (HTTP status "
                                  "401)"}),
    [](const ::testing::TestParamInfo<AddressCase>& c) { return std::string(c.param.name); });

// Whether the engine's login box dims the view behind it, as the corner's
// colour shows: to about half of the page's white, or of the window's own
// near-white where the box came before the page's first picture (the load
// starts before the window shows).
bool Dimmed(const harness::Rgb& corner) {
  const int low = std::min({corner.red, corner.green, corner.blue});
  const int high = std::max({corner.red, corner.green, corner.blue});
  return high < 192 && low > 64 && high - low <= 4;
}

// The server answered at once with a challenge: that is not a silent server,
// so the box stays open past the response bound (shortened to 3 s here).
// Wrong credentials typed into it bring it back; Cancel lets the 401
// through, which ends the kiosk as a failed load.
TEST_F(Authentication, TheLoginBoxWaitsPastTheBoundAndCancelEndsWithStatus401) {
  const auto kiosk = Start(server_.Url("/board"), {{"TOLLAVEN_RESPONSE_TIMEOUT", "3"}});
  ASSERT_TRUE(server_.WaitFor("/board", kPatience));
  harness::Rgb corner;
  const auto boxShown = [&] {
    corner = harness::Screenshot(x_.Display()).At(5, 5);
    return Dimmed(corner);
  };
  ASSERT_TRUE(harness::WaitUntil(boxShown)) << "no login box: the corner is " << harness::Describe(corner) << "\n"
                                            << Output();
  EXPECT_FALSE(kiosk->Wait(6s)) << "the bound fired while the box was open\n" << Output();

  // The box has the focus in its user name field.
  ASSERT_EQ(harness::Run({"xdotool", "type", "--delay", "50", "kiosk"}, x_.Env()).status, 0);
  ASSERT_EQ(
      harness::Run({"xdotool", "key", "--delay", "100", "Tab", "w", "r", "o", "n", "g", "Return"}, x_.Env()).status, 0);
  ASSERT_TRUE(harness::WaitUntil([&] { return server_.Requests().size() >= 2; })) << "the box sent nothing";
  ASSERT_TRUE(harness::WaitUntil(boxShown)) << "no second box: the corner is " << harness::Describe(corner);
  EXPECT_FALSE(kiosk->Wait(1s)) << Output();

  // User name, password, "Remember password", Cancel.
  ASSERT_EQ(harness::Run({"xdotool", "key", "--delay", "100", "Tab", "Tab", "Tab", "space"}, x_.Env()).status, 0);
  EXPECT_EQ(kiosk->Wait(kPatience), 2) << Output();
  EXPECT_EQ(harness::KioskReports(harness::ReadText(Log())),
            std::vector<std::string>{"tollaven: cannot load " + server_.Url("/board") + ": HTTP status 401"})
      << Output();
  EXPECT_EQ(harness::CurrentMode(x_.Display()).width, 1280);
}

}  // namespace
}  // namespace tollaven
