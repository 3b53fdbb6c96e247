// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tollaven::harness {

// One output as KWin's kde_output_device_v2 describes it to a client of the
// test's own, independent of the program's code.
struct KdeDeviceMode {
  int width = 0;
  int height = 0;
  int refreshMhz = 0;
  bool preferred = false;
};

struct KdeDevice {
  std::string name;
  bool enabled = false;
  std::vector<KdeDeviceMode> modes;
  int current = -1;  // index into modes; -1 when none is in force
  int x = 0;
  int y = 0;
  double scale = 1.0;
  int transform = 0;  // wl_output transform: 0 normal, 1 90, ...
};

struct KdeOutputs {
  std::vector<KdeDevice> devices;                         // in the compositor's order of announcement
  std::vector<std::string> order;                         // kde_output_order_v1: priority 1 first
  const KdeDevice& Named(const std::string& name) const;  // throws when there is none
};

// Reads every device and the order. Throws std::runtime_error when the
// compositor cannot be reached or offers no devices.
KdeOutputs ReadKdeOutputs(const std::string& socket);

// Everything a configuration could change, output by output, and the order,
// as text: two layouts are the same when their descriptions are.
std::string DescribeLayout(const KdeOutputs& outputs);

// What a configuration sets on one output; what is not given is not sent.
struct KdeOutputChange {
  std::string name;
  std::optional<bool> enabled = std::nullopt;
  std::optional<int> mode = std::nullopt;  // index into the device's modes
  std::string modeOf = {};                 // the device whose modes `mode` indexes, when not this one
  std::optional<std::pair<int, int>> position = std::nullopt;
  std::optional<double> scale = std::nullopt;
  std::optional<int> transform = std::nullopt;
  std::optional<unsigned> priority = std::nullopt;
};

enum class KdeAnswer { Applied, Failed, NoAnswer };

// Sends one configuration through kde_output_management_v2 from a client of
// the test's own and waits for the answer.
KdeAnswer ConfigureKdeOutputs(const std::string& socket, const std::vector<KdeOutputChange>& changes);

// Presses and releases a key through KWin's org_kde_kwin_fake_input (offered
// when KWin runs without permission checks), as a keyboard would: `key` is
// the Linux key code (1 is Escape). Throws when the interface is missing.
void PressKeyOnKwin(const std::string& socket, unsigned key);

// A pointer moved and pressed through KWin's org_kde_kwin_fake_input, on one
// connection for its whole life, as a mouse would be: a press, moves and a
// release make one drag. Throws when the interface is missing.
class KwinPointer {
 public:
  explicit KwinPointer(const std::string& socket);
  ~KwinPointer();
  KwinPointer(const KwinPointer&) = delete;
  KwinPointer& operator=(const KwinPointer&) = delete;

  // To (x, y) in the layout's pixels.
  void MoveTo(int x, int y);
  // The left button, pressed or released.
  void Left(bool pressed);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace tollaven::harness
