// SPDX-License-Identifier: MIT
#pragma once

// Pinch zoom as the page wishes (PinchGate says what that is), on WebKitGTK
// 2.50 with GTK 3.
// Implemented:
//  - a script of the kiosk's own in every page and frame, in a world of its
//    own that the page's scripts cannot see: the top page tells its
//    viewport tag and its scale as it starts and whenever they change;
//    every frame, as a second finger comes down, tells whether the
//    fingers' elements and their ancestors allow a pinch (CSS
//    touch-action); it changes nothing of the page's events;
//  - a pinch's touches after its second finger are held back from the view
//    (the page, the engine's gestures) until the page's word has come (at
//    most kPageWordWait), then go on in their order;
//  - a pinch the page does not want, or one past the page's maximum, is
//    stopped in the engine's own pinch gesture (the GtkGestureZoom the view
//    keeps as "wk-view-zoom-gesture"): its touches are denied to it, so it
//    ends as a pinch ends and the engine keeps the scale reached; the view's
//    other gestures (a tap, a long press, scrolling with a finger) and the
//    page's own touch handlers see every touch;
//  - a touchpad's pinch (the same gesture) as the page's viewport wishes.
// Not yet: a view without that gesture (another engine version) keeps the
// engine's own pinch, wishes or not; a document the kiosk's script does not
// run in (an image shown by itself) follows the wish of the page before it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <vector>

#include "platform/gtk/shell/EventFilter.h"
#include "window/PinchGate.h"

namespace tollaven {

// How long a pinch waits for the page's word before the engine zooms as it
// would: a page answers in a few milliseconds, a busy one later; a document
// without the kiosk's script never does.
inline constexpr std::chrono::milliseconds kPageWordWait{250};

class PinchZoom {
 public:
  // `view` must outlive this.
  explicit PinchZoom(WebKitWebView* view);
  ~PinchZoom();
  PinchZoom(const PinchZoom&) = delete;
  PinchZoom& operator=(const PinchZoom&) = delete;

 private:
  struct Finger {
    GdkEventSequence* sequence;
    double x;
    double y;
  };
  struct Held {
    GdkEvent* event;
    bool move;
    double apart;
  };

  // True when the event was held back, or handed on here.
  bool OnEvent(GdkEvent* event);
  // The page's word, or none in time: the held touches go on.
  void Decided(PinchGate::Feed feed);
  void StopPinch();
  double Apart() const;

  static void OnMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* message, gpointer self);
  static gboolean OnWaitOver(gpointer self);

  WebKitWebView* view_;
  GtkGesture* gesture_ = nullptr;  // the view's, not owned
  PinchGate gate_;
  std::vector<Finger> fingers_;
  std::vector<Held> held_;
  guint wait_ = 0;
  EventFilter filter_;
};

}  // namespace tollaven
