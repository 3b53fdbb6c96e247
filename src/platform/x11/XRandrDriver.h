// SPDX-License-Identifier: MIT
#pragma once

// The display driver over Xlib and RandR 1.3, acting on one output: the
// primary output, else the first connected output driven by a CRTC.
//
// Implemented:
//   - the output's mode list in the server's order, and the mode in force:
//     size, refresh (interlace and doublescan counted as xrandr counts
//     them), bits per pixel of the root window's depth;
//   - putting one of the output's listed modes on its CRTC; the screen grows
//     before and shrinks after the CRTC change, at the same DPI, as
//     `xrandr --output X --mode M` does; the CRTC keeps its position,
//     rotation and cloned outputs; the change is flushed to the server
//     (XSync) before Apply returns, so an immediate exit cannot lose it;
//   - answers: a screen the server cannot make that large is refused with its
//     limit, an X error or a failed RandR request is refused with the
//     server's word, and a change someone else made since the read (RandR's
//     timestamps have moved on) is stale;
//   - X errors are trapped, never fatal to the process.
// Not yet:
//   - changing bits per pixel (fixed for a live X server's lifetime);
//   - a saved setting: X keeps none of its own, so every change, also one
//     asked to be saved, lasts until the X server ends;
//   - other outputs or screens, panning, transforms; sizes are the mode's
//     own, unrotated;
//   - servers without RandR 1.3 (said to be unavailable), and surviving a
//     lost X connection (Xlib's I/O error handler still ends the process).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/DisplayDriver.h"

struct _XDisplay;
struct _XRRScreenResources;

namespace tollaven {

class XRandrDriver final : public DisplayDriver {
 public:
  // Connects to displayName, or to $DISPLAY when null.
  explicit XRandrDriver(const char* displayName = nullptr);
  ~XRandrDriver() override;
  XRandrDriver(const XRandrDriver&) = delete;
  XRandrDriver& operator=(const XRandrDriver&) = delete;

  std::optional<DisplayReading> Read() override;
  ApplyAnswer Apply(const ModeSwitch& change) override;
  std::optional<Hindrance> WhyNot() override;

 private:
  struct DisplayCloser {
    void operator()(_XDisplay* display) const;
  };
  struct ResourcesFreer {
    void operator()(_XRRScreenResources* resources) const;
  };

  std::unique_ptr<_XDisplay, DisplayCloser> display_;
  std::string unavailable_;  // why display_ is null
  std::int32_t bitsPerPixel_ = 0;
  double mmPerPixel_ = 0.0;
  // What the last read found: the resources it was made with, the output
  // and the ids of its listed modes, in order.
  std::unique_ptr<_XRRScreenResources, ResourcesFreer> read_;
  unsigned long output_ = 0;
  std::vector<unsigned long> modeIds_;
};

}  // namespace tollaven
