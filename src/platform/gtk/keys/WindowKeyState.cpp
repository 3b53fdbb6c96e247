// SPDX-License-Identifier: MIT
#include "platform/gtk/keys/WindowKeyState.h"

#include <utility>

#include "platform/gtk/keys/KeyMap.h"

namespace tollaven {
namespace {

// Keeps two flags current from the window's signals, so that EscapeDown has only to read them. Key
// presses and releases set and clear escapeHeld_, while a change of focus rewrites both flags.
bool IsEscape(guint keyval) { return MapKeyval(keyval) == Key::Escape; }

}  // namespace

KeyController FirstKeyController(GtkWindow* window) {
  KeyController keys(gtk_event_controller_key_new(GTK_WIDGET(window)));
  gtk_event_controller_set_propagation_phase(keys.get(), GTK_PHASE_CAPTURE);
  return keys;
}

WindowKeyState::WindowKeyState(GtkWindow* window, EscapeHeldQuery heldOnFocus)
    : window_(window), keys_(FirstKeyController(window)), heldOnFocus_(std::move(heldOnFocus)) {
  g_signal_connect(keys_.get(), "key-pressed", G_CALLBACK(OnKeyPressed), this);
  g_signal_connect(keys_.get(), "key-released", G_CALLBACK(OnKeyReleased), this);
  g_signal_connect(window_, "notify::has-toplevel-focus", G_CALLBACK(OnFocusChanged), this);
}

// The focus handler sits on the window, which outlives this object, so it must be disconnected
// here; the key handlers sit on the controller that keys_ releases.
WindowKeyState::~WindowKeyState() { g_signal_handlers_disconnect_by_data(window_, this); }

bool WindowKeyState::EscapeDown() { return escapeHeld_ && focused_; }

gboolean WindowKeyState::OnKeyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType, gpointer self) {
  if (IsEscape(keyval)) static_cast<WindowKeyState*>(self)->escapeHeld_ = true;
  return FALSE;
}

void WindowKeyState::OnKeyReleased(GtkEventControllerKey*, guint keyval, guint, GdkModifierType, gpointer self) {
  if (IsEscape(keyval)) static_cast<WindowKeyState*>(self)->escapeHeld_ = false;
}

void WindowKeyState::OnFocusChanged(GObject*, GParamSpec*, gpointer self) {
  auto* state = static_cast<WindowKeyState*>(self);
  state->focused_ = gtk_window_has_toplevel_focus(state->window_) != FALSE;
  // Without focus this is false, so a release that goes to another program cannot leave Escape
  // stuck as held. With focus but no query, Escape counts as up until a press arrives.
  state->escapeHeld_ = state->focused_ && state->heldOnFocus_ && state->heldOnFocus_(state->window_);
}

}  // namespace tollaven
