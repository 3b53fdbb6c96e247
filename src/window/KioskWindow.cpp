// SPDX-License-Identifier: MIT
#include "window/KioskWindow.h"

#include <csignal>
#include <chrono>
#include <exception>
#include <string>

#include "startup/ExitStatus.h"
#include "startup/StartupSequence.h"
#include "window/IdleReset.h"

namespace tollaven {
namespace {

std::string SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signalNumber);
  }
}

// Blanks at the ends of an address would not show in the line.
std::string Shown(const std::string& address) {
  const bool blankEnds = address.empty() || address.front() == ' ' || address.back() == ' ';
  return blankEnds ? '"' + address + '"' : address;
}

}  // namespace

KioskWindow::KioskWindow(KioskServices services, BrowserView& browser, WindowHost& host, KeyState& keys)
    : services_(std::move(services)),
      browser_(browser),
      host_(host),
      restoreAndExit_(services_.display, services_.runtime, [this] { browser_.End(); }),
      escape_(keys, restoreAndExit_) {}

void KioskWindow::OnLoad() {
  // Before the first page, so that none shows its scroll bars even while it loads.
  HideScrollBars();
  StartupContext context{services_.runtime, services_.files,   services_.messageBox, services_.display, *this, isUrl,
                         missingSiteFile,   services_.appTitle};
  RunStartup(context);
}

void KioskWindow::OnCloseRequest() { restoreAndExit_(exit_status::kOk); }

void KioskWindow::OnStopSignal(int signalNumber) {
  restoreAndExit_(exit_status::kSignalBase + signalNumber, "stopped by " + SignalName(signalNumber));
}

void KioskWindow::Navigate(const std::string& pageUrl) {
  browser_.Navigate(pageUrl);
  if (siteAddress_.empty()) siteAddress_ = pageUrl;
}

void KioskWindow::OnIdle(std::chrono::seconds idle) {
  if (siteAddress_.empty()) return;
  browser_.StartOver(siteAddress_);
  services_.runtime.Report(IdleResetLine(idle, siteAddress_));
}

void KioskWindow::Maximize() { host_.Maximize(); }

void KioskWindow::OnDisplayChanged() {
  if (!services_.display.OutputsChanged()) return;
  try {
    host_.Maximize();
  } catch (const std::exception&) {
    // The window stays where the compositor put it.
  }
}

void KioskWindow::OnDocumentComplete() { HideScrollBars(); }

void KioskWindow::HideScrollBars() {
  try {
    browser_.HideScrollBars();
  } catch (const std::exception&) {
    // A document without a body, or one the browser will not style: leave it.
  }
}

// A missing site file leaves its own path as the page address: that load is
// the one that failed.
void KioskWindow::OnNavigationError(const NavigationFailure& failure) {
  const std::string cannotLoad = "cannot load " + Shown(failure.address) + ": " + failure.cause;
  if (failure.inFrame && services_.frameErrors == FrameErrors::Ignore) {
    services_.runtime.Report(cannotLoad + "; the page goes on (TOLLAVEN_FRAME_ERRORS=ignore)");
    return;
  }
  restoreAndExit_(exit_status::kNavigationFailed, missingSiteFile.empty() ? cannotLoad
                                                                          : "missing site file " + missingSiteFile);
}

void KioskWindow::OnQuit() { restoreAndExit_(exit_status::kOk); }

void KioskWindow::OnPageProcessCrashed(const std::string& cause) {
  restoreAndExit_(exit_status::kPageProcessCrashed, cause);
}

void KioskWindow::OnPageHung(const std::string& page, std::chrono::seconds silent) {
  restoreAndExit_(exit_status::kPageHung,
                  "the page " + Shown(page) + " has not answered for " + std::to_string(silent.count()) + " s");
}

void KioskWindow::OnRefused(const Refusal& refusal) { services_.runtime.Report(RefusalLine(refusal)); }

void KioskWindow::OnScriptDialog(const ScriptDialogShown& dialog) {
  services_.runtime.Report(ScriptDialogLine(dialog));
}

}  // namespace tollaven
