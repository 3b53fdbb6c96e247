// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "display/ModeSwitchEngine.h"
#include "display/ScreenMode.h"
#include "harness/Compositor.h"
#include "harness/KdeOutputs.h"
#include "harness/ModeRequest.h"
#include "harness/Text.h"
#include "harness/WaylandOutputs.h"
#include "platform/kde/KdeOutputDevices.h"
#include "platform/kde/KdeOutputDriver.h"

namespace tollaven {
namespace {

using harness::Compositor;
using harness::DescribeLayout;
using harness::KdeAnswer;
using harness::KdeDevice;
using harness::KdeOutputChange;
using harness::KdeOutputs;
using harness::ModeRequest;
using namespace std::chrono_literals;

std::string Describe(const ScreenMode& mode) { return harness::DescribeMode(mode); }

struct Traced {
  int status = -1;
  std::string trace;
};

// The requests a client sends, as libwayland writes them (WAYLAND_DEBUG),
// and the events it gets: `body` runs in a child process of its own and
// returns its exit status.
Traced WaylandTraceOf(const std::function<int()>& body) {
  const std::string path = (std::filesystem::temp_directory_path() / "tollaven-kde-trace-XXXXXX").string();
  std::string name = path;
  const int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("cannot create a trace file");
  const pid_t child = fork();
  if (child == 0) {
    dup2(fd, STDERR_FILENO);
    setenv("WAYLAND_DEBUG", "client", 1);
    _exit(body());
  }
  close(fd);
  int status = 0;
  waitpid(child, &status, 0);
  Traced traced{WIFEXITED(status) ? WEXITSTATUS(status) : -1, harness::ReadText(name)};
  std::filesystem::remove(name);
  return traced;
}

// The name of the output a driver acts on now; empty when there is none.
std::string PrimaryName(DisplayDriver& driver) {
  const auto reading = driver.Read();
  return reading && reading->primary ? reading->primary->name : std::string();
}

// What only KWin has: outputs ranked by priority, and a configuration that
// names only what it changes. What every backend does alike is in
// DisplayDriverTest. KWin 5.27's virtual outputs, two of them side by side,
// Virtual-0 and Virtual-1, each listing exactly one mode, 1280x1024 at 60 Hz.
// One KWin for the whole file: each test starts from the layout it was
// started with.
class KdeOutputDriverTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { kwin_ = new Compositor(Compositor::Kind::KWin, 2); }
  static void TearDownTestSuite() {
    delete kwin_;
    kwin_ = nullptr;
  }

  void SetUp() override {
    ASSERT_EQ(Configure({{.name = "Virtual-0",
                          .enabled = true,
                          .position = std::pair{0, 0},
                          .scale = 1.0,
                          .transform = 0,
                          .priority = 1},
                         {.name = "Virtual-1",
                          .enabled = true,
                          .position = std::pair{1280, 0},
                          .scale = 1.0,
                          .transform = 0,
                          .priority = 2}}),
              KdeAnswer::Applied);
  }

  static const std::string& Socket() { return kwin_->Socket(); }
  static KdeOutputs Read() { return harness::ReadKdeOutputs(Socket()); }
  static KdeAnswer Configure(const std::vector<KdeOutputChange>& changes) {
    return harness::ConfigureKdeOutputs(Socket(), changes);
  }

  static Compositor* kwin_;
};

Compositor* KdeOutputDriverTest::kwin_ = nullptr;

// A Plasma session's KWin checks which clients may use its restricted
// protocols; output management is not one of them.
TEST(KdeOutputDriverInAPlasmaSession, NeedsNoPermission) {
  const Compositor kwin(Compositor::Kind::KWinChecked);
  EXPECT_THROW(harness::PressKeyOnKwin(kwin.Socket(), 1), std::runtime_error) << "KWin checks permissions";
  KdeOutputDriver driver(kwin.Socket().c_str());
  EXPECT_FALSE(driver.WhyNot().has_value());
  EXPECT_EQ(PrimaryName(driver), "Virtual-0");
}

TEST_F(KdeOutputDriverTest, ReadsTheDevicesAndTheOrderAsKWinAnnouncesThem) {
  const KdeOutputs announced = Read();
  KdeOutputDevices devices(Socket().c_str());
  ASSERT_TRUE(devices.Usable());
  const std::vector<HeadState> outputs = devices.Outputs();
  ASSERT_EQ(outputs.size(), announced.devices.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const KdeDevice& device = announced.devices[i];
    SCOPED_TRACE(device.name);
    EXPECT_EQ(outputs[i].name, device.name);
    EXPECT_EQ(outputs[i].enabled, device.enabled);
    ASSERT_EQ(outputs[i].modes.size(), device.modes.size());
    for (std::size_t m = 0; m < device.modes.size(); ++m) {
      EXPECT_EQ(outputs[i].modes[m].width, device.modes[m].width);
      EXPECT_EQ(outputs[i].modes[m].height, device.modes[m].height);
      EXPECT_EQ(outputs[i].modes[m].refreshMhz, device.modes[m].refreshMhz);
    }
    ASSERT_TRUE(outputs[i].current);
    EXPECT_EQ(static_cast<int>(*outputs[i].current), device.current);
    EXPECT_EQ(outputs[i].position, (std::pair{device.x, device.y}));
  }
  EXPECT_EQ(devices.Order(), announced.order);
  EXPECT_EQ(devices.Order(), (std::vector<std::string>{"Virtual-0", "Virtual-1"}));
}

TEST_F(KdeOutputDriverTest, ThePrimaryIsTheEnabledOutputOfTheHighestPriority) {
  struct Case {
    const char* name;
    std::vector<std::vector<KdeOutputChange>> configurations;  // applied in turn
    const char* primary;
  };
  const std::vector<Case> cases = {
      {"as started", {}, "Virtual-0"},
      {"priorities swapped",
       {{{.name = "Virtual-0", .priority = 2}, {.name = "Virtual-1", .priority = 1}}},
       "Virtual-1"},
      {"swapped and placed left of the other: the place does not decide",
       {{{.name = "Virtual-0", .position = std::pair{1280, 0}, .priority = 2},
         {.name = "Virtual-1", .position = std::pair{0, 0}, .priority = 1}},
        {{.name = "Virtual-1", .position = std::pair{1280, 0}}, {.name = "Virtual-0", .position = std::pair{0, 0}}}},
       "Virtual-1"},
      // KWin 5.27 still names a disabled output first in its order.
      {"the output of priority 1 disabled",
       {{{.name = "Virtual-0", .priority = 2}, {.name = "Virtual-1", .priority = 1}},
        {{.name = "Virtual-1", .enabled = false}}},
       "Virtual-0"},
  };
  // One driver for every case: it reads KWin again at each call.
  ModeSwitchEngine settings(std::make_unique<KdeOutputDriver>(Socket().c_str()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const auto& configuration : c.configurations) ASSERT_EQ(Configure(configuration), KdeAnswer::Applied);
    EXPECT_EQ(PrimaryName(settings.Driver()), c.primary) << DescribeLayout(Read());
    const std::optional<ScreenMode> record = settings.CurrentMode();
    ASSERT_TRUE(record);
    EXPECT_EQ(Describe(*record), "1280x1024@60");
    EXPECT_EQ(record->bitsPerPixel, 32);
    const auto reading = settings.Driver().Read();
    ASSERT_TRUE(reading && reading->primary);
    EXPECT_EQ(reading->primary->modes.size(), 1U) << "each virtual output lists one mode";
  }
}

// A switch on this machine never gets as far as a configuration: each
// virtual output lists one mode, which is in force. So the one configuration
// a switch sends is sent here directly, the primary taking its own mode, as
// a switch to another of its modes would send it.
TEST_F(KdeOutputDriverTest, AConfigurationNamesThePrimaryAndItsModeAndNothingElseChanges) {
  // The other output in a state of its own, and the primary second in place.
  ASSERT_EQ(
      Configure({{.name = "Virtual-0", .position = std::pair{1280, 0}, .priority = 2},
                 {.name = "Virtual-1", .position = std::pair{0, 0}, .scale = 2.0, .transform = 1, .priority = 1}}),
      KdeAnswer::Applied);
  ASSERT_EQ(Configure({{.name = "Virtual-0", .position = std::pair{640, 0}}}), KdeAnswer::Applied);
  const std::string before = DescribeLayout(Read());

  const Traced traced = WaylandTraceOf([] {
    KdeOutputDevices devices(Socket().c_str());
    const std::vector<HeadState> outputs = devices.Outputs();
    const auto primary = std::find_if(outputs.begin(), outputs.end(),
                                      [](const HeadState& output) { return output.name == "Virtual-1"; });
    if (primary == outputs.end()) return 2;
    const auto answer = devices.SetMode(static_cast<std::size_t>(primary - outputs.begin()), 0);
    return answer == KdeOutputDevices::Answer::Applied ? 0 : 3;
  });
  const std::string& trace = traced.trace;
  EXPECT_EQ(traced.status, 0) << "not applied\n" << trace;
  EXPECT_EQ(DescribeLayout(Read()), before) << "every property of every output stays as it was";

  // Which device is Virtual-1, and which mode objects are its own.
  const std::regex named(R"re(kde_output_device_v2@(\d+)\.name\("([^"]*)"\))re");
  const std::regex announcedMode(R"re(kde_output_device_v2@(\d+)\.mode\(new id kde_output_device_mode_v2@(\d+)\))re");
  std::map<std::string, std::string> deviceNames;
  std::map<std::string, std::string> modeOwners;
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), named); it != std::sregex_iterator(); ++it) {
    deviceNames[(*it)[1]] = (*it)[2];
  }
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), announcedMode); it != std::sregex_iterator(); ++it) {
    modeOwners[(*it)[2]] = (*it)[1];
  }
  // Every request made of a configuration, in order.
  const std::regex request(R"re(-> kde_output_configuration_v2@\d+\.(\w+)\(([^)]*)\))re");
  std::vector<std::string> requests;
  std::string device;
  std::string mode;
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), request); it != std::sregex_iterator(); ++it) {
    requests.push_back((*it)[1]);
    std::smatch objects;
    const std::string arguments = (*it)[2];
    if ((*it)[1] == "mode" &&
        std::regex_search(arguments, objects,
                          std::regex(R"re(kde_output_device_v2@(\d+), kde_output_device_mode_v2@(\d+))re"))) {
      device = objects[1];
      mode = objects[2];
    }
  }
  EXPECT_EQ(requests, (std::vector<std::string>{"mode", "apply", "destroy"})) << trace;
  EXPECT_EQ(deviceNames[device], "Virtual-1") << trace;
  EXPECT_EQ(modeOwners[mode], device) << "the mode object is the primary's own\n" << trace;
}

// A compositor that stops answering costs each call its bound, and the
// program goes on.
TEST_F(KdeOutputDriverTest, AStoppedCompositorCostsACallItsBoundOnly) {
  ModeSwitchEngine settings(std::make_unique<KdeOutputDriver>(Socket().c_str()));
  ASSERT_EQ(kill(kwin_->Pid(), SIGSTOP), 0);
  const auto start = std::chrono::steady_clock::now();
  const bool read = settings.CurrentMode().has_value();
  settings.ChangeMode(ModeRequest(1024, 768, 60), Lasting::WhileTheServerRuns);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(kill(kwin_->Pid(), SIGCONT), 0);
  EXPECT_FALSE(read);
  EXPECT_LT(took, 15s);
  const std::optional<ScreenMode> record = settings.CurrentMode();
  ASSERT_TRUE(record) << "the connection holds once the compositor answers again";
  EXPECT_EQ(Describe(*record), "1280x1024@60");
}

}  // namespace
}  // namespace tollaven
