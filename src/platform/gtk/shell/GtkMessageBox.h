// SPDX-License-Identifier: MIT
#pragma once

// The message box on GTK 3.
// Implemented: a modal dialog with one OK button and no icon, the caption as
// its title; CR LF in the text becomes a line break; it takes the keyboard
// focus when it is shown, as the kiosk window does, since with no window
// manager no one gives it (X then sends keys to the window under the
// pointer), so Return, Space and Escape close it wherever the pointer is.
// Not yet: a parent window (start-up shows it before the window exists on screen).

#include "startup/MessageBox.h"

namespace tollaven {

class GtkMessageBox : public MessageBox {
 public:
  void Show(const std::string& text, const std::string& caption) override;
};

}  // namespace tollaven
