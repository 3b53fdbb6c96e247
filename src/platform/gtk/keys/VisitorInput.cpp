// SPDX-License-Identifier: MIT
#include "platform/gtk/keys/VisitorInput.h"

#include <utility>

#include "platform/gtk/keys/KeyMap.h"

namespace tollaven {
namespace {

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

// GTK's own handler, as gtk_init installs it.
void ToGtk(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

}  // namespace

VisitorInput::VisitorInput(Handlers handlers) : handlers_(std::move(handlers)) {
  gdk_event_handler_set(OnEvent, this, nullptr);
}

VisitorInput::~VisitorInput() { gdk_event_handler_set(ToGtk, nullptr, nullptr); }

void VisitorInput::OnEvent(GdkEvent* event, gpointer self) {
  const Handlers& handlers = static_cast<VisitorInput*>(self)->handlers_;
  const GdkEventType type = gdk_event_get_event_type(event);
  if (IsInput(type) && handlers.activity) handlers.activity();
  guint keyval = 0;
  if (type == GDK_KEY_PRESS && gdk_event_get_keyval(event, &keyval) && handlers.keyDown &&
      handlers.keyDown(MapKeyval(keyval))) {
    return;
  }
  gtk_main_do_event(event);
}

}  // namespace tollaven
