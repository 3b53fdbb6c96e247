// SPDX-License-Identifier: MIT
#include "platform/gtk/policy/PinchZoom.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/gtk/engine/KioskScriptWorld.h"

namespace tollaven {
namespace {

// Holds back the view's pinch touches until the page has said whether it wants them, then hands
// them on, denying them to the engine's zoom gesture when it must stop. OnEvent tracks the fingers
// and asks gate_ about a touch; the injected script's messages reach the same gate through
// OnMessage. The page's word or the OnWaitOver timer leads to Decided, which replays the held
// touches in order. kChannel must equal the handler name written inside kScript, or no message
// arrives.
constexpr const char* kChannel = "tollavenPinch";
// Where WebKitGTK 2.50 (GTK 3) keeps the view's pinch gesture.
constexpr const char* kZoomGesture = "wk-view-zoom-gesture";

// The messages PinchGate reads. The top page tells its viewport and scale
// as it starts, then each change of them; the viewport is watched while the
// document is parsed and then in its head, where the tag lives.
constexpr const char* kScript = R"js((() => {
  const post = text => {
    try {
      webkit.messageHandlers.tollavenPinch.postMessage(text);
    } catch (e) {
    }
  };
  const pinchable = element => {
    for (let node = element; node; node = node.parentElement || node.getRootNode().host) {
      if (node.nodeType !== Node.ELEMENT_NODE) continue;
      const action = getComputedStyle(node).touchAction;
      if (action && action !== 'auto' && action !== 'manipulation' && !action.includes('pinch-zoom')) return false;
    }
    return true;
  };
  addEventListener('touchstart', event => {
    if (event.touches.length < 2) return;
    post('pinch:' + (Array.from(event.touches).every(touch => pinchable(touch.target)) ? 1 : 0));
  }, {capture: true, passive: true});
  if (window !== window.top) return;
  let told = null;
  const tell = () => {
    const tags = document.querySelectorAll('meta[name="viewport" i]');
    const content = tags.length ? tags[tags.length - 1].getAttribute('content') || '' : '';
    if (content !== told) post('viewport:' + (told = content));
  };
  const watch = new MutationObserver(tell);
  watch.observe(document, {subtree: true, childList: true, attributes: true});
  addEventListener('DOMContentLoaded', () => {
    tell();
    watch.disconnect();
    if (document.head) watch.observe(document.head, {subtree: true, childList: true, attributes: true});
  });
  tell();
  post('scale:' + visualViewport.scale);
  visualViewport.addEventListener('resize', () => post('scale:' + visualViewport.scale));
})();)js";

struct CharsRelease {
  void operator()(char* text) const { g_free(text); }
};

bool IsTouch(GdkEventType type) {
  return type == GDK_TOUCH_BEGIN || type == GDK_TOUCH_UPDATE || type == GDK_TOUCH_END || type == GDK_TOUCH_CANCEL;
}

}  // namespace

PinchZoom::PinchZoom(WebKitWebView* view) : view_(view), filter_([this](GdkEvent* event) { return OnEvent(event); }) {
  auto* gesture = static_cast<GObject*>(g_object_get_data(G_OBJECT(view_), kZoomGesture));
  // The type is checked because the data is found by name alone; if it is not a zoom gesture,
  // gesture_ stays null and OnEvent lets everything pass.
  if (gesture != nullptr && GTK_IS_GESTURE_ZOOM(gesture)) gesture_ = GTK_GESTURE(gesture);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
  WebKitUserScript* script = webkit_user_script_new_for_world(kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                              kKioskScriptWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  // Registered in the same script world as kScript, since a handler is visible only to scripts of
  // its own world.
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kChannel, kKioskScriptWorld);
  g_signal_connect(manager, (std::string("script-message-received::") + kChannel).c_str(), G_CALLBACK(OnMessage), this);
}

PinchZoom::~PinchZoom() {
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
  // The timer holds a bare pointer to this object, so it must not outlive it. Touches still held
  // are freed without being delivered.
  if (wait_ != 0) g_source_remove(wait_);
  for (const Held& held : held_) gdk_event_free(held.event);
}

double PinchZoom::Apart() const {
  if (fingers_.size() < 2) return 0;
  // Only the two fingers longest down count. Fingers at (100, 100) and (400, 500) are 500 apart; a
  // third changes nothing until one of them lifts.
  return std::hypot(fingers_[0].x - fingers_[1].x, fingers_[0].y - fingers_[1].y);
}

void PinchZoom::StopPinch() { gtk_gesture_set_state(gesture_, GTK_EVENT_SEQUENCE_DENIED); }

bool PinchZoom::OnEvent(GdkEvent* event) {
  const GdkEventType type = gdk_event_get_event_type(event);
  // A null gesture_ ends here, so no touch is held and no timer starts without a gesture for
  // StopPinch to act on.
  if (gesture_ == nullptr || gtk_get_event_widget(event) != GTK_WIDGET(view_)) return false;
  if (type == GDK_TOUCHPAD_PINCH) {
    // Past its beginning, a touchpad's pinch is denied to the gesture.
    if (!gate_.ViewportAllows() && event->touchpad_pinch.phase != GDK_TOUCHPAD_GESTURE_PHASE_BEGIN) StopPinch();
    return false;
  }
  if (!IsTouch(type)) return false;
  GdkEventSequence* sequence = gdk_event_get_event_sequence(event);
  double x = 0;
  double y = 0;
  gdk_event_get_root_coords(event, &x, &y);
  const auto finger =
      std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.sequence == sequence; });
  PinchGate::Touch touch = PinchGate::Touch::Move;
  if (type == GDK_TOUCH_BEGIN) {
    touch = PinchGate::Touch::Down;
    if (finger == fingers_.end()) fingers_.push_back({sequence, x, y});
  } else if (type == GDK_TOUCH_UPDATE) {
    // A finger whose beginning was not seen here is not added by its moves.
    if (finger != fingers_.end()) *finger = {sequence, x, y};
  } else {
    touch = PinchGate::Touch::Up;
    if (finger != fingers_.end()) fingers_.erase(finger);
  }
  // Measured after fingers_ is updated, so the gate gets the count and distance as they now stand:
  // when one of two fingers lifts, 1 and 0.
  const double apart = Apart();
  // Read before OnTouch, which may change it: this tells the touch that starts the wait from those
  // that come during it.
  const bool waited = gate_.Waiting();
  switch (gate_.OnTouch(touch, static_cast<int>(fingers_.size()), apart)) {
    case PinchGate::Feed::Now:
    case PinchGate::Feed::Never:
      return false;
    case PinchGate::Feed::Stop:
      // Before the gesture sees the touch: it zooms no further.
      StopPinch();
      return false;
    case PinchGate::Feed::Later:
      break;
  }
  // The pinch's first touch goes on: the page's word is about it.
  if (!waited && touch == PinchGate::Touch::Down) {
    wait_ = g_timeout_add(static_cast<guint>(kPageWordWait.count()), OnWaitOver, this);
    return false;
  }
  // The event is copied because GDK's own does not last beyond this call, and the distance is
  // stored with it because fingers_ will have moved on by the replay.
  held_.push_back({gdk_event_copy(event), touch == PinchGate::Touch::Move, apart});
  return true;
}

void PinchZoom::Decided(PinchGate::Feed feed) {
  if (wait_ != 0) g_source_remove(wait_);
  wait_ = 0;
  if (feed == PinchGate::Feed::Stop) StopPinch();
  // The list is emptied before any event goes out, so a touch held during the replay joins a fresh
  // list and not the one being walked.
  std::vector<Held> held;
  held.swap(held_);
  for (const Held& touch : held) {
    // Held moves are put to the gate one by one with the distance each had on arrival, so the
    // pinch stops at the move that goes too far, before GTK gets it.
    if (feed == PinchGate::Feed::Now && touch.move && gate_.Release(touch.apart) == PinchGate::Feed::Stop) {
      StopPinch();
    }
    gtk_main_do_event(touch.event);
    gdk_event_free(touch.event);
  }
}

void PinchZoom::OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
  auto* pinch = static_cast<PinchZoom*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  const std::unique_ptr<char, CharsRelease> text(jsc_value_to_string(value));
  if (const auto feed = pinch->gate_.OnPageMessage(text.get())) {
    // Without a gesture nothing was held, so the gate takes the message but there is nothing to
    // replay or stop.
    if (pinch->gesture_ != nullptr) pinch->Decided(*feed);
  }
}

gboolean PinchZoom::OnWaitOver(gpointer self) {
  auto* pinch = static_cast<PinchZoom*>(self);
  // Cleared first, so that Decided does not remove the source now running; G_SOURCE_REMOVE ends
  // it.
  pinch->wait_ = 0;
  pinch->Decided(pinch->gate_.OnVerdict(std::nullopt));
  return G_SOURCE_REMOVE;
}

}  // namespace tollaven
