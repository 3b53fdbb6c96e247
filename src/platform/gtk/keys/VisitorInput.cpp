// SPDX-License-Identifier: MIT
#include "platform/gtk/keys/VisitorInput.h"

#include <utility>

#include "platform/gtk/keys/KeyMap.h"

namespace tollaven {
namespace {

// Sorts GDK's events into visitor input and the rest: the kinds listed here report activity, and a
// key press is then also offered to keyDown.
bool IsInput(GdkEventType type) {
  switch (type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_TOUCHPAD_SWIPE:
    case GDK_TOUCHPAD_PINCH:
      return true;
    default:
      return false;
  }
}

}  // namespace

VisitorInput::VisitorInput(Handlers handlers)
    : handlers_(std::move(handlers)), filter_([this](GdkEvent* event) { return OnEvent(event); }) {}

bool VisitorInput::OnEvent(GdkEvent* event) {
  const GdkEventType type = gdk_event_get_event_type(event);
  if (IsInput(type) && handlers_.activity) handlers_.activity();
  guint keyval = 0;
  // The handler's answer becomes the filter's own, so only a press that keyDown claims returns
  // true; a release counts as activity and returns false.
  return type == GDK_KEY_PRESS && gdk_event_get_keyval(event, &keyval) && handlers_.keyDown &&
         handlers_.keyDown(MapKeyval(keyval));
}

}  // namespace tollaven
