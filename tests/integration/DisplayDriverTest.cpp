// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/ChangeHooks.h"
#include "display/ModeSwitchEngine.h"
#include "display/ScreenMode.h"
#include "harness/Compositor.h"
#include "harness/DisplayConfig.h"
#include "harness/DisplayConfigStandIn.h"
#include "harness/KdeOutputs.h"
#include "harness/ModeRequest.h"
#include "harness/NestedMutter.h"
#include "harness/PrivateBus.h"
#include "harness/Process.h"
#include "harness/Waits.h"
#include "harness/WaylandOutputs.h"
#include "harness/XServer.h"
#include "harness/Xrandr.h"
#include "platform/gnome/MutterDriver.h"
#include "platform/kde/KdeOutputDriver.h"
#include "platform/wayland/WlrOutputDriver.h"
#include "platform/x11/XRandrDriver.h"

namespace tollaven {
namespace {

using harness::ModeRequest;
using namespace std::chrono_literals;

std::string Describe(const ScreenMode& mode) { return harness::DescribeMode(mode); }

// The primary's mode as the server's own tools show it.
struct Shown {
  int width = 0;
  int height = 0;
  double refresh = 0.0;
};

// Counts the changes a server announces, from construction on.
class ChangeCounter {
 public:
  virtual ~ChangeCounter() = default;
  virtual int Count() = 0;
};

// One real display server as every test here sees it: its primary output
// starts at 1280x1024 at 60 Hz, and it lists 1024x768 at 60 and 75 Hz and
// 800x600 at 60 Hz, or takes any size.
class DisplayServer {
 public:
  virtual ~DisplayServer() = default;
  // A driver of the program's for this server.
  virtual std::unique_ptr<DisplayDriver> Driver() const = 0;
  virtual Shown Primary() const = 0;
  // Sets the primary's mode as another program would (a script, the
  // desktop's settings).
  virtual void SetMode(int width, int height) const = 0;
  virtual std::unique_ptr<ChangeCounter> Changes() const = 0;
  // The primary's modes as the server lists them, "1024x768@60".
  virtual std::vector<std::string> Listed() const = 0;
  // What a client of the server needs in its environment.
  virtual harness::Environment ClientEnv() const = 0;

  bool anySize = false;                 // takes any size as a custom mode
  bool switches = true;                 // lists a mode besides the one in force
  bool staleAfterOthersChange = false;  // says so when someone changed the outputs since a read
  std::string backendArgument;          // the restore watcher's for it
};

std::string Named(int width, int height, double hz) {
  return std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(std::lround(hz));
}

class XvncServer final : public DisplayServer {
 public:
  XvncServer() {
    harness::AddMode(x_.Display(), 1024, 768, 75);
    staleAfterOthersChange = true;
    backendArgument = "--backend=x11";
  }
  harness::Environment ClientEnv() const override { return x_.Env(); }
  std::unique_ptr<DisplayDriver> Driver() const override {
    return std::make_unique<XRandrDriver>(x_.Display().c_str());
  }
  Shown Primary() const override {
    const harness::OutputMode mode = harness::CurrentMode(x_.Display());
    return {mode.width, mode.height, mode.refresh};
  }
  void SetMode(int width, int height) const override {
    const std::string output = harness::QueryRandr(x_.Display()).output;
    harness::Run(
        {"xrandr", "--output", output, "--mode", std::to_string(width) + "x" + std::to_string(height), "--rate", "60"},
        x_.Env());
  }
  std::unique_ptr<ChangeCounter> Changes() const override {
    // The server's time of its last configuration change.
    class Timestamps final : public ChangeCounter {
     public:
      explicit Timestamps(std::string display)
          : display_(std::move(display)), first_(harness::QueryRandr(display_).timestamp) {}
      int Count() override { return harness::QueryRandr(display_).timestamp == first_ ? 0 : 1; }

     private:
      std::string display_;
      unsigned long first_;
    };
    return std::make_unique<Timestamps>(x_.Display());
  }
  std::vector<std::string> Listed() const override {
    std::vector<std::string> listed;
    for (const harness::OutputMode& mode : harness::QueryRandr(x_.Display()).modes) {
      listed.push_back(Named(mode.width, mode.height, mode.refresh));
    }
    return listed;
  }

 private:
  harness::XServer x_;
};

class OutputChanges final : public ChangeCounter {
 public:
  explicit OutputChanges(const std::string& socket) : counter_(socket) {}
  int Count() override { return counter_.Count(); }

 private:
  harness::OutputChangeCounter counter_;
};

// phoc and sway, whose headless outputs take any size.
class WlrootsServer final : public DisplayServer {
 public:
  explicit WlrootsServer(harness::Compositor::Kind kind) : compositor_(kind) {
    anySize = true;
    staleAfterOthersChange = true;
    backendArgument = "--backend=wlroots";
  }
  harness::Environment ClientEnv() const override { return compositor_.Env(); }
  std::unique_ptr<DisplayDriver> Driver() const override {
    return std::make_unique<WlrOutputDriver>(compositor_.Socket().c_str());
  }
  Shown Primary() const override {
    // sway's headless outputs tell the protocol nothing; its IPC knows.
    const auto outputs = compositor_.kind() == harness::Compositor::Kind::Sway
                             ? harness::SwayOutputs(compositor_.SwaySocket())
                             : harness::WlrRandr(compositor_.Env());
    const harness::OutputReading& shown = harness::Named(outputs, "HEADLESS-1");
    return {shown.width, shown.height, shown.refresh};
  }
  void SetMode(int width, int height) const override {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (compositor_.kind() == harness::Compositor::Kind::Sway) {
      harness::Run({"swaymsg", "-s", compositor_.SwaySocket(), "output HEADLESS-1 mode " + size + "@60Hz"});
    } else {
      harness::Run({"wlr-randr", "--output", "HEADLESS-1", "--custom-mode", size + "@60Hz"}, compositor_.Env());
    }
  }
  std::unique_ptr<ChangeCounter> Changes() const override {
    return std::make_unique<OutputChanges>(compositor_.Socket());
  }
  std::vector<std::string> Listed() const override {
    const Shown shown = Primary();
    return {Named(shown.width, shown.height, shown.refresh)};
  }

 private:
  harness::Compositor compositor_;
};

class MutterServer final : public DisplayServer {
 public:
  MutterServer() : mutter_(Options()) { backendArgument = "--backend=gnome"; }
  harness::Environment ClientEnv() const override { return mutter_.Env(); }
  std::unique_ptr<DisplayDriver> Driver() const override {
    return std::make_unique<MutterDriver>(mutter_.BusAddress().c_str());
  }
  Shown Primary() const override {
    const harness::MonitorReading monitor = Monitor();
    return {monitor.width, monitor.height, monitor.refresh};
  }
  void SetMode(int width, int height) const override {
    harness::ApplyLayout(
        mutter_.BusAddress(),
        {{"LVDS1", std::to_string(width) + "x" + std::to_string(height) + "@60.000", 0, 0, 1.0, 0, true}});
  }
  std::unique_ptr<ChangeCounter> Changes() const override {
    class Signals final : public ChangeCounter {
     public:
      explicit Signals(const std::string& bus) : counter_(bus) {}
      int Count() override { return counter_.Count(); }

     private:
      harness::MonitorsChangedCounter counter_;
    };
    return std::make_unique<Signals>(mutter_.BusAddress());
  }
  std::vector<std::string> Listed() const override { return Monitor().listed; }

 private:
  static harness::NestedMutter::Options Options() {
    harness::NestedMutter::Options options;
    options.modes = "1280x1024:1024x768@60:1024x768@75:800x600@60";
    return options;
  }
  harness::MonitorReading Monitor() const {
    return harness::Connector(harness::ReadMonitors(mutter_.BusAddress()), "LVDS1");
  }

  harness::NestedMutter mutter_;
};

// KWin's virtual outputs list exactly one mode each, the size KWin started
// with: no test here can change it.
class KwinServer final : public DisplayServer {
 public:
  KwinServer() : kwin_(harness::Compositor::Kind::KWin) {
    switches = false;
    backendArgument = "--backend=kde";
  }
  harness::Environment ClientEnv() const override { return kwin_.Env(); }
  std::unique_ptr<DisplayDriver> Driver() const override {
    return std::make_unique<KdeOutputDriver>(kwin_.Socket().c_str());
  }
  Shown Primary() const override {
    const harness::KdeDevice device = harness::ReadKdeOutputs(kwin_.Socket()).Named("Virtual-0");
    if (device.current < 0) return {};
    const harness::KdeDeviceMode& mode = device.modes.at(static_cast<std::size_t>(device.current));
    return {mode.width, mode.height, mode.refreshMhz / 1000.0};
  }
  void SetMode(int, int) const override {}
  std::unique_ptr<ChangeCounter> Changes() const override { return std::make_unique<OutputChanges>(kwin_.Socket()); }
  std::vector<std::string> Listed() const override {
    std::vector<std::string> listed;
    const harness::KdeOutputs outputs = harness::ReadKdeOutputs(kwin_.Socket());
    for (const harness::KdeDeviceMode& mode : outputs.Named("Virtual-0").modes) {
      listed.push_back(Named(mode.width, mode.height, mode.refreshMhz / 1000.0));
    }
    return listed;
  }

 private:
  harness::Compositor kwin_;
};

enum class Server { X11, Phoc, Sway, Mutter, KWin };

std::string ServerName(const testing::TestParamInfo<Server>& info) {
  switch (info.param) {
    case Server::X11:
      return "Xvnc";
    case Server::Phoc:
      return "Phoc";
    case Server::Sway:
      return "Sway";
    case Server::Mutter:
      return "Mutter";
    case Server::KWin:
      return "KWin";
  }
  return "?";
}

// One server of each kind for the whole file: Mutter and KWin take a second
// or more to start and end. Each test starts from 1280x1024 at 60 Hz.
class DisplayDriverTest : public testing::TestWithParam<Server> {
 protected:
  static DisplayServer& ServerFor(Server kind) {
    static std::map<Server, std::unique_ptr<DisplayServer>> servers;
    auto& server = servers[kind];
    if (!server) {
      switch (kind) {
        case Server::X11:
          server = std::make_unique<XvncServer>();
          break;
        case Server::Phoc:
          server = std::make_unique<WlrootsServer>(harness::Compositor::Kind::Phoc);
          break;
        case Server::Sway:
          server = std::make_unique<WlrootsServer>(harness::Compositor::Kind::Sway);
          break;
        case Server::Mutter:
          server = std::make_unique<MutterServer>();
          break;
        case Server::KWin:
          server = std::make_unique<KwinServer>();
          break;
      }
    }
    return *server;
  }

  void SetUp() override { server_.SetMode(1280, 1024); }

  // The engine every backend's kiosk runs, over this server's driver,
  // telling its hooks and lines to the test.
  std::unique_ptr<ModeSwitchEngine> Engine() {
    ChangeHooks hooks;
    hooks.beforeFirstChange = [this] { ++firstChanges_; };
    hooks.noSuchMode = [this](const ScreenMode& asked, const ScreenMode& inForce) {
      lacking_.push_back(Describe(asked) + " keeps " + Describe(inForce));
    };
    return std::make_unique<ModeSwitchEngine>(server_.Driver(), std::move(hooks),
                                              [this](const std::string& line) { said_.push_back(line); });
  }

  void ExpectShows(int width, int height, double hz) const {
    const Shown shown = server_.Primary();
    EXPECT_EQ(shown.width, width);
    EXPECT_EQ(shown.height, height);
    EXPECT_NEAR(shown.refresh, hz, 0.01);
  }

  DisplayServer& server_ = ServerFor(GetParam());
  int firstChanges_ = 0;
  std::vector<std::string> lacking_;
  std::vector<std::string> said_;
};

TEST_P(DisplayDriverTest, RecordsTheModeInForceAndReadsTheServersModes) {
  const auto engine = Engine();
  const std::optional<ScreenMode> record = engine->CurrentMode();
  ASSERT_TRUE(record);
  EXPECT_EQ(Describe(*record), "1280x1024@60");
  EXPECT_EQ(record->bitsPerPixel, 32);
  const auto reading = server_.Driver()->Read();
  ASSERT_TRUE(reading && reading->primary);
  // An output that takes any size lists the one it shows.
  const PrimaryDisplay& primary = *reading->primary;
  std::vector<std::string> listed;
  for (const OutputMode& mode : primary.anySize ? std::vector<OutputMode>{primary.inForce} : primary.modes) {
    listed.push_back(Named(mode.width, mode.height, mode.hz));
  }
  EXPECT_EQ(listed, server_.Listed());
}

// Where the primary is in the layout: where the kiosk window asks to be
// full screen (the test servers have their one output at the origin).
TEST_P(DisplayDriverTest, ReadsWhereThePrimaryIs) {
  const auto driver = server_.Driver();
  const auto reading = driver->Read();
  ASSERT_TRUE(reading && reading->primary);
  EXPECT_EQ(reading->primary->position, (std::pair<std::int32_t, std::int32_t>{0, 0}));
}

TEST_P(DisplayDriverTest, SwitchesToTheModeTheServerHasAndReadsItAgain) {
  if (!server_.switches) GTEST_SKIP() << "the server lists only the mode in force";
  struct Step {
    ScreenMode request;
    Shown listed;  // where the server lists its modes
    Shown custom;  // where it takes any size
  };
  const Step steps[] = {
      {ModeRequest(1024, 768, 60), {1024, 768, 60.0}, {1024, 768, 60.0}},
      {ModeRequest(1024, 768, 75), {1024, 768, 75.0}, {1024, 768, 75.0}},
      {ModeRequest(1024, 768, 70), {1024, 768, 75.0}, {1024, 768, 70.0}},   // listed: the nearest rate
      {ModeRequest(800, 600, 60, 16), {800, 600, 60.0}, {800, 600, 60.0}},  // the depth stays
      {ModeRequest(1280, 1024, 60), {1280, 1024, 60.0}, {1280, 1024, 60.0}},
  };
  const auto engine = Engine();
  for (const Step& step : steps) {
    SCOPED_TRACE(Describe(step.request));
    engine->ChangeMode(step.request, Lasting::WhileTheServerRuns);
    const Shown& expected = server_.anySize ? step.custom : step.listed;
    ExpectShows(expected.width, expected.height, expected.refresh);
    const std::optional<ScreenMode> record = engine->CurrentMode();
    ASSERT_TRUE(record);
    EXPECT_EQ(Describe(*record), Named(expected.width, expected.height, expected.refresh)) << "read again";
  }
  EXPECT_EQ(firstChanges_, 1);
  EXPECT_TRUE(lacking_.empty()) << lacking_.front();
  EXPECT_TRUE(said_.empty()) << said_.front();
}

TEST_P(DisplayDriverTest, AsksNothingForTheModeInForceNorForASizeNoOutputTakes) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  const auto changes = server_.Changes();
  const auto engine = Engine();
  for (const ScreenMode& request :
       {ModeRequest(1280, 1024, 60), ModeRequest(1280, 1024, 0), ModeRequest(0, 0, 0), ModeRequest(0, 768, 60)}) {
    engine->ChangeMode(request, Lasting::WhileTheServerRuns);
  }
  EXPECT_TRUE(lacking_.empty()) << lacking_.front();
  for (const ScreenMode& request : {ModeRequest(100000, 100000, 60), ModeRequest(kMax, kMax, kMax)}) {
    SCOPED_TRACE(Describe(request));
    lacking_.clear();
    engine->ChangeMode(request, Lasting::WhileTheServerRuns);
    EXPECT_EQ(lacking_, std::vector<std::string>{Describe(request) + " keeps 1280x1024@60"});
  }
  ExpectShows(1280, 1024, 60.0);
  EXPECT_EQ(changes->Count(), 0);
  EXPECT_EQ(firstChanges_, 0);
  EXPECT_TRUE(said_.empty()) << said_.front();
  if (!server_.switches) return;
  // The connection survived them all, and the counter sees a real change.
  engine->ChangeMode(ModeRequest(1024, 768, 60), Lasting::WhileTheServerRuns);
  ExpectShows(1024, 768, 60.0);
  EXPECT_TRUE(harness::WaitUntil([&] { return changes->Count() > 0; }, 5s));
}

// A mode someone else set meanwhile is undone like any other: the engine
// reads the server at every request.
TEST_P(DisplayDriverTest, UndoesAChangeMadeBehindItsBack) {
  if (!server_.switches) GTEST_SKIP() << "the server lists only the mode in force";
  const auto engine = Engine();
  engine->ChangeMode(ModeRequest(1024, 768, 60), Lasting::WhileTheServerRuns);
  server_.SetMode(800, 600);
  ExpectShows(800, 600, 60.0);
  engine->ChangeMode(ModeRequest(1024, 768, 60), Lasting::WhileTheServerRuns);
  ExpectShows(1024, 768, 60.0);
  server_.SetMode(800, 600);
  engine->ChangeMode(ModeRequest(1280, 1024, 60), Lasting::WhileTheServerRuns);
  ExpectShows(1280, 1024, 60.0);
}

// Where the server can tell that its outputs changed between a read and an
// apply, the driver answers stale, and the engine reads again.
TEST_P(DisplayDriverTest, AnApplyAfterSomeoneElsesChangeIsStaleWhereTheServerSaysSo) {
  if (!server_.switches) GTEST_SKIP() << "the server lists only the mode in force";
  const auto driver = server_.Driver();
  const auto reading = driver->Read();
  ASSERT_TRUE(reading && reading->primary);
  ModeSwitch change{std::nullopt, {1024, 768, 60.0}};
  for (std::size_t i = 0; !server_.anySize && i < reading->primary->modes.size(); ++i) {
    const OutputMode& mode = reading->primary->modes[i];
    if (mode.width == 1024 && std::lround(mode.hz) == 60) change = {i, mode};
  }
  ASSERT_TRUE(server_.anySize || change.listed);
  server_.SetMode(800, 600);
  const ApplyAnswer answer = driver->Apply(change);
  if (server_.staleAfterOthersChange) {
    EXPECT_EQ(answer.kind, ApplyAnswer::Kind::Stale) << answer.reason;
    ExpectShows(800, 600, 60.0);
  } else {
    EXPECT_EQ(answer.kind, ApplyAnswer::Kind::Applied) << answer.reason;
    ExpectShows(1024, 768, 60.0);
  }
}

// The restore watcher (tollaven-guard) over each backend: connected, it
// waits for its standard input to close (here at once), puts the mode back
// and ends; the change has reached the server by then, and outlives it.
TEST_P(DisplayDriverTest, TheRestoreWatcherPutsAModeBackThatOutlivesIt) {
  if (!server_.switches) GTEST_SKIP() << "the server lists only the mode in force";
  const harness::RunResult watcher =
      harness::Run({TOLLAVEN_GUARD_BINARY, server_.backendArgument, "800", "600", "60"}, server_.ClientEnv());
  EXPECT_EQ(watcher.status, 0) << watcher.err;
  EXPECT_EQ(watcher.err, "");
  ExpectShows(800, 600, 60.0);
}

INSTANTIATE_TEST_SUITE_P(, DisplayDriverTest,
                         testing::Values(Server::X11, Server::Phoc, Server::Sway, Server::Mutter, Server::KWin),
                         ServerName);

// A backend whose server is not there, or does not speak the driver's
// interface: nothing is read, nothing changes, and the first request with a
// size says why, once.
TEST(DisplayDriverWithoutItsServer, ReadsNothingAndSaysOnceWhyTheModeStays) {
  const harness::PrivateBus busWithoutMutter;
  const harness::Compositor weston(harness::Compositor::Kind::Weston);
  const harness::XServer withoutRandr(1280, 1024, 24, {"-extension", "RANDR"});
  struct Case {
    const char* name;
    std::function<std::unique_ptr<DisplayDriver>()> driver;
    std::string said;
  };
  const std::string noWlr = "the Wayland compositor offers no output management (wlr-output-management)";
  const std::string noKde = "the Wayland compositor offers no KDE output management (kde_output_management_v2)";
  const std::string noMutter = "GNOME's display configuration (org.gnome.Mutter.DisplayConfig) does not answer";
  const Case cases[] = {
      {"no X server", [] { return std::make_unique<XRandrDriver>(":32000"); }, "cannot open the X display :32000"},
      {"an X server without RandR", [&] { return std::make_unique<XRandrDriver>(withoutRandr.Display().c_str()); },
       "the X server offers no RandR 1.3"},
      {"no wlroots compositor", [] { return std::make_unique<WlrOutputDriver>("/nonexistent/wayland-0"); }, noWlr},
      {"weston for wlroots", [&] { return std::make_unique<WlrOutputDriver>(weston.Socket().c_str()); }, noWlr},
      {"no KWin", [] { return std::make_unique<KdeOutputDriver>("/nonexistent/wayland-0"); }, noKde},
      {"weston for KDE", [&] { return std::make_unique<KdeOutputDriver>(weston.Socket().c_str()); }, noKde},
      {"no bus", [] { return std::make_unique<MutterDriver>("unix:path=/nonexistent/bus"); }, noMutter},
      {"a bus without Mutter", [&] { return std::make_unique<MutterDriver>(busWithoutMutter.Address().c_str()); },
       noMutter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> said;
    ModeSwitchEngine engine(c.driver(), {}, [&said](const std::string& line) { said.push_back(line); });
    EXPECT_EQ(engine.CurrentMode(), std::nullopt);
    for (const ScreenMode& request : {ModeRequest(0, 0, 0), ModeRequest(1024, 768, 60), ModeRequest(800, 600, 60)}) {
      engine.ChangeMode(request, Lasting::WhileTheServerRuns);
    }
    EXPECT_EQ(said, std::vector<std::string>{c.said + "; the display mode stays as it is"});
  }
  // Weston's own output is as it was.
  const harness::OutputReading output = harness::ClientOutputs(weston.Socket()).at(0);
  EXPECT_EQ(output.width, 1280);
}

// A mode the display lists and will not take is one line, the same on every
// backend, with the server's reason. Xvnc lists a mode larger than its
// screen can be; Mutter refuses through its D-Bus errors, played here by a
// stand-in (a real Mutter refuses nothing it lists). phoc and sway take
// every size the kiosk asks (up to 16384 a side), and KWin's virtual outputs
// list only the mode in force, so neither can be made to refuse.
TEST(DisplayDriverRefused, SaysOneLineWithTheServersReason) {
  harness::XServer x;
  harness::AddMode(x.Display(), 40000, 100, 60);
  const harness::PrivateBus bus;
  const harness::DisplayConfigStandIn mutter(
      bus.Address(), {{"org.freedesktop.DBus.Error.InvalidArgs", "Invalid mode '1024x768@60.000' specified"}});
  struct Case {
    const char* name;
    std::unique_ptr<DisplayDriver> driver;
    ScreenMode request;
    std::string said;
  };
  Case cases[] = {
      {"Xvnc", std::make_unique<XRandrDriver>(x.Display().c_str()), ModeRequest(40000, 100, 60),
       "the display refused 40000x100 at 60 Hz (the X server's screen can be at most 32768x32768); the display mode "
       "stays 1280x1024 at 60 Hz"},
      {"Mutter", std::make_unique<MutterDriver>(bus.Address().c_str()), ModeRequest(1024, 768, 60),
       "the display refused 1024x768 at 60 Hz (Mutter answered: Invalid mode '1024x768@60.000' specified); the "
       "display mode stays 1280x1024 at 60 Hz"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> said;
    ModeSwitchEngine engine(std::move(c.driver), {}, [&said](const std::string& line) { said.push_back(line); });
    engine.ChangeMode(c.request, Lasting::WhileTheServerRuns);
    EXPECT_EQ(said, std::vector<std::string>{c.said});
  }
  EXPECT_EQ(harness::CurrentMode(x.Display()).width, 1280);
}

}  // namespace
}  // namespace tollaven
