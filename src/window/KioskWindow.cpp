#include "window/KioskWindow.h"

#include <exception>

#include "startup/ExitStatus.h"
#include "startup/StartupSequence.h"

namespace tollaven {

KioskWindow::KioskWindow(KioskServices services, BrowserView& browser, WindowHost& host, KeyState& keys)
    : services_(std::move(services)),
      browser_(browser),
      host_(host),
      keys_(keys),
      restoreAndExit_(services_.display, services_.runtime) {}

void KioskWindow::OnLoad() {
  StartupContext context{services_.runtime, services_.files, services_.messageBox, services_.display, *this, isUrl,
                         services_.appTitle};
  RunStartup(context);
}

bool KioskWindow::OnKeyDown(Key key) {
  if (key != Key::Escape) return false;
  restoreAndExit_(exit_status::kOk);
  return true;
}

void KioskWindow::OnTick() {
  if (keys_.EscapeDown()) restoreAndExit_(exit_status::kOk);
}

void KioskWindow::OnCloseRequest() { restoreAndExit_(exit_status::kOk); }

void KioskWindow::OnStopSignal(int signalNumber) { restoreAndExit_(exit_status::kSignalBase + signalNumber); }

void KioskWindow::Navigate(const std::string& pageUrl) { browser_.Navigate(pageUrl); }

void KioskWindow::Maximize() { host_.Maximize(); }

void KioskWindow::OnDocumentComplete() {
  try {
    browser_.HideScrollBars();
  } catch (const std::exception&) {
    // A document without a body, or one the browser will not script: leave it.
  }
}

void KioskWindow::OnNavigationError() { restoreAndExit_(exit_status::kNavigationFailed); }

void KioskWindow::OnQuit() { restoreAndExit_(exit_status::kOk); }

void KioskWindow::OnPageProcessCrashed() { restoreAndExit_(exit_status::kPageProcessCrashed); }

}  // namespace tollaven
