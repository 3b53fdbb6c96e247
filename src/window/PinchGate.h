// SPDX-License-Identifier: MIT
#pragma once

// Pinch zoom as the page wishes, as touch browsers give it. The engine zooms
// a page between two fingers (up to 3 times) whatever the page asked; a page
// made for a touch screen says when it must not be zoomed:
//  - its viewport tag: `user-scalable=no` (or 0, or any value below 1), or a
//    `maximum-scale` of 1 or less, and no pinch zooms it; a larger maximum
//    stops the pinch there;
//  - CSS `touch-action` on the element a finger is on, or on any of its
//    ancestors: a value without `pinch-zoom` (`none`, `pan-x pan-y`, ...)
//    stops a pinch of that finger; `auto` and `manipulation` allow it.
// The page's scripts tell the kiosk its viewport and scale, and, as a
// second finger comes down, whether the fingers' elements allow a pinch;
// PinchGate decides, touch by touch, what becomes of the pinch. While it
// waits for the page's word on a pinch, the touches are held back, so that
// a busy page cannot be zoomed before it has answered.

#include <optional>
#include <string_view>

namespace tollaven {

struct ViewportZoom {
  bool allowed = true;  // any pinch zoom at all
  double most = 0;      // the page's own maximum scale; 0 for none (the engine's)
};

// The wish in a viewport tag's content ("width=device-width,
// user-scalable=no"), read as the engine reads its values: yes 1, no 0,
// device-width and device-height 10, else the number at the value's start.
ViewportZoom ViewportZoomOf(std::string_view content);

class PinchGate {
 public:
  // What becomes of a touch: it goes on as it comes (Now, and Never once
  // the pinch has been stopped); it is held back until the page has had its
  // say (Later); or the pinch stops here, where it is, and the touch goes on
  // (Stop).
  enum class Feed { Now, Later, Never, Stop };
  enum class Touch { Down, Move, Up };

  // A touch point went down, moved or went up. `fingers`: how many are
  // down after it; `apart`: the distance between the first two on the
  // screen, in pixels (0 with fewer than two).
  Feed OnTouch(Touch touch, int fingers, double apart);
  // A move that was held, as it goes on once the page has allowed the
  // pinch: Now, or Stop where it goes past the page's maximum.
  Feed Release(double apart);
  // The page's word on the pinch begun last (nullopt: none came in time,
  // which allows it, as for a document without the kiosk's script): Now
  // lets what was held go on, Stop stops the pinch first; Never when
  // nothing waited for it.
  Feed OnVerdict(std::optional<bool> allowed);
  // A message of the kiosk's script in the page: "viewport:<content>",
  // "scale:<number>" or "pinch:1" / "pinch:0" (a verdict, whose Feed it
  // returns); anything else changes nothing. Each page tells its viewport
  // and scale as it starts, so a new page's wish replaces the last one's.
  std::optional<Feed> OnPageMessage(std::string_view message);
  // Whether the page's viewport allows pinch zoom at all (for a touchpad's
  // pinch, which no page's touch handler sees).
  bool ViewportAllows() const { return viewport_.allowed; }

  bool Waiting() const { return state_ == State::Waiting; }

 private:
  enum class State { Idle, Waiting, Allowed, Denied };
  bool Beyond(double apart) const;
  void SettleWhenLifted();

  State state_ = State::Idle;
  int fingers_ = 0;
  ViewportZoom viewport_;
  double scale_ = 1;       // the page's, as it last said
  double startApart_ = 0;  // the fingers' distance as the pinch began
  double startScale_ = 1;  // the page's scale then
};

}  // namespace tollaven
