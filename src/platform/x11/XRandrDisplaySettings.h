// SPDX-License-Identifier: MIT
#pragma once

// DisplaySettings over Xlib and RandR 1.3, acting on one output: the primary
// output, else the first connected output driven by a CRTC.
//
// Implemented:
//   - the output's mode list in the server's order, and the mode in force:
//     size, refresh rounded to whole hertz (interlace and doublescan counted
//     as xrandr counts them), bits per pixel of the root window's depth;
//   - changing the output's mode by exact size and rounded refresh, else the
//     nearest refresh of that size; the screen grows before and shrinks after
//     the CRTC change, at the same DPI, as `xrandr --output X --mode M` does;
//     the CRTC keeps its position, rotation and cloned outputs;
//   - requests for the mode in force, or for sizes the output lacks, are no-ops;
//     a size the output lacks is told to the hooks' noSuchMode;
//     the mode in force is read from the server at each request, so a change
//     someone else made since is undone like any other;
//   - X errors during a change are trapped, never fatal to the process.
// Not yet:
//   - changing bits per pixel (fixed for a live X server's lifetime);
//   - lasting settings across X sessions (every change applies at once only);
//   - other outputs or screens, panning, transforms; sizes are the mode's
//     own, unrotated;
//   - servers without RandR 1.3, and surviving a lost X connection (Xlib's
//     I/O error handler still ends the process).

#include <cstdint>
#include <memory>
#include <utility>

#include "display/ChangeHooks.h"
#include "display/DisplaySettings.h"

struct _XDisplay;

namespace tollaven {

class XRandrDisplaySettings final : public DisplaySettings {
 public:
  // Connects to displayName, or to $DISPLAY when null. Without a usable
  // connection every query fails and every change is ignored.
  explicit XRandrDisplaySettings(const char* displayName = nullptr);

  // What it calls just before its first real change, and for a request
  // naming a mode the display lacks.
  void SetHooks(ChangeHooks hooks) { hooks_ = std::move(hooks); }

  bool EnumMode(int modeNumber, DevMode& record) override;
  bool CurrentMode(DevMode& record) override;
  void ChangeMode(const DevMode& record, unsigned flags) override;

 private:
  struct DisplayCloser {
    void operator()(_XDisplay* display) const;
  };

  std::unique_ptr<_XDisplay, DisplayCloser> display_;
  std::int16_t bitsPerPixel_ = 0;
  double mmPerPixel_ = 0.0;
  ChangeHooks hooks_;
};

}  // namespace tollaven
