// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tollaven::harness {

// One monitor as Mutter's DisplayConfig reports it, read with GIO on a
// connection of the test's own, independent of the program's adapter.
struct MonitorReading {
  std::string connector;
  bool enabled = false;  // part of a logical monitor
  std::string modeId;    // the mode in force
  int width = 0;
  int height = 0;
  double refresh = 0.0;             // Hz
  std::vector<std::string> listed;  // every mode it lists, "1024x768@60" (the rate rounded), in Mutter's order
  int x = 0;                        // of its logical monitor
  int y = 0;
  double scale = 1.0;
  unsigned transform = 0;
  bool primary = false;
};

// Every monitor, in Mutter's order. Throws std::runtime_error when
// DisplayConfig does not answer on the bus at `busAddress`.
std::vector<MonitorReading> ReadMonitors(const std::string& busAddress);
// The reading for `connector`; throws when there is none.
const MonitorReading& Connector(const std::vector<MonitorReading>& monitors, const std::string& connector);

// A layout as another client would set it (Settings, a script): one logical
// monitor per entry, with the mode of that id, temporarily. Throws
// std::runtime_error with Mutter's answer when it refuses.
struct LayoutEntry {
  std::string connector;
  std::string modeId;
  int x = 0;
  int y = 0;
  double scale = 1.0;
  unsigned transform = 0;
  bool primary = false;
};
void ApplyLayout(const std::string& busAddress, const std::vector<LayoutEntry>& layout);

// Counts DisplayConfig's MonitorsChanged signals from construction on.
class MonitorsChangedCounter {
 public:
  explicit MonitorsChangedCounter(const std::string& busAddress);
  ~MonitorsChangedCounter();
  MonitorsChangedCounter(const MonitorsChangedCounter&) = delete;
  MonitorsChangedCounter& operator=(const MonitorsChangedCounter&) = delete;
  // Every signal Mutter sent before this call is counted.
  int Count();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tollaven::harness
