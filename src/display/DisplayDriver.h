// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/ListedModes.h"

namespace tollaven {

// The primary output as a driver reads it.
struct PrimaryDisplay {
  std::string name;                    // the server's own ("VNC-0", "HDMI-A-1"), to know it again
  std::vector<OutputMode> modes;       // listed, in the server's order
  std::optional<std::size_t> current;  // which of them is in force, when one is
  OutputMode inForce;                  // what it shows now; a zero size when not known
  // Takes any size as a custom mode (headless and nested wlroots outputs);
  // its one mode is then the one it shows.
  bool anySize = false;
  // Its top left corner in the layout of all outputs, when the server tells:
  // where the kiosk window belongs.
  std::optional<std::pair<std::int32_t, std::int32_t>> position;
};

struct DisplayReading {
  std::optional<PrimaryDisplay> primary;  // none while no output is on
  std::int32_t bitsPerPixel = 32;
};

// What the engine asks a driver to put on the primary output it last read.
struct ModeSwitch {
  std::optional<std::size_t> listed;  // one of its listed modes; else `mode` as a custom mode
  OutputMode mode;                    // that mode, or the custom size and rate (0 Hz: the server's choice)
  Lasting lasting = Lasting::WhileTheServerRuns;
};

struct ApplyAnswer {
  enum class Kind {
    Applied,
    Refused,   // the server, or the driver on the server's stated limits, would not take it
    Stale,     // the server's state changed since the read; a new read may succeed
    NoAnswer,  // no answer within the driver's bound
  };
  Kind kind = Kind::Applied;
  std::string reason;  // for every kind but Applied: what the server said, in its own terms
};

// Why a driver can change no mode.
struct Hindrance {
  enum class Kind {
    Unavailable,  // no server, or none with the interface the driver speaks
    Forbidden,    // the server allows no changes here
  };
  Kind kind = Kind::Unavailable;
  std::string reason;  // e.g. "the Wayland compositor offers no output management (wlr-output-management)"
};

// One backend's way to its display: a read, an apply and a reason why not.
// Every rule of what to ask and what to say is ModeSwitchEngine's.
class DisplayDriver {
 public:
  virtual ~DisplayDriver() = default;
  // The primary output now, read from the server at each call; nullopt
  // when the server does not answer.
  virtual std::optional<DisplayReading> Read() = 0;
  // Puts the primary output of the last Read into `change`, every other
  // output as it is, and returns once the server has answered.
  virtual ApplyAnswer Apply(const ModeSwitch& change) = 0;
  // Why no change can be made now; nullopt when one can.
  virtual std::optional<Hindrance> WhyNot() = 0;
};

}  // namespace tollaven
