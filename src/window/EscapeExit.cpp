// SPDX-License-Identifier: MIT
#include "window/EscapeExit.h"

#include "startup/ExitStatus.h"

namespace tollaven {

bool EscapeExit::OnKeyDown(Key key) {
  if (key != Key::Escape) return false;
  restoreAndExit_(exit_status::kOk);
  return true;
}

void EscapeExit::OnTick() {
  if (keys_.EscapeDown()) restoreAndExit_(exit_status::kOk);
}

}  // namespace tollaven
