// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

#include "display/DisplayModeControl.h"
#include "startup/MessageBox.h"
#include "startup/ProcessRuntime.h"
#include "startup/SiteFiles.h"
#include "startup/WindowOperations.h"
#include "window/BrowserView.h"
#include "window/EscapeExit.h"
#include "window/PageSettings.h"
#include "window/RestoreAndExit.h"
#include "window/WindowHost.h"

namespace tollaven {

struct KioskServices {
  ProcessRuntime& runtime;
  SiteFiles& files;
  MessageBox& messageBox;
  DisplayModeControl& display;
  std::string appTitle;
  FrameErrors frameErrors = FrameErrors::End;
};

// The kiosk window's behaviour, whatever toolkit shows it: hides the page's
// scroll bars and runs start-up on load, offers it navigate and maximize,
// and turns browser notifications, keys, timer ticks, close requests and
// stop signals into the program's ways out, each end with a status other
// than 0 with one line saying why, the browser ended with the program;
// says in one line each what the page asked for and did not get, each
// script dialog it shows, and each frame that failed where the operator
// lets frames fail (FrameErrors::Ignore); shows the site afresh when idle.
class KioskWindow : public WindowOperations, public BrowserEvents {
 public:
  KioskWindow(KioskServices services, BrowserView& browser, WindowHost& host, KeyState& keys);

  // Before the window is first shown.
  void OnLoad();
  // Escape's ways out (EscapeExit): returns true when the key was the
  // program's own and must not reach the page.
  bool OnKeyDown(Key key) { return escape_.OnKeyDown(key); }
  void OnTick() { escape_.OnTick(); }
  // Nobody has given any input for `idle` since the page was last touched
  // (IdleClock): shows the site again as the next visitor should find it,
  // and says so in one line.
  void OnIdle(std::chrono::seconds idle);
  // The platform asked the window to close (a window manager's close, Alt+F4).
  void OnCloseRequest();
  // The display server said its outputs changed: a primary output that is
  // back after it was off or gone gets the site's mode and the window again.
  void OnDisplayChanged();
  void OnStopSignal(int signalNumber);

  void Navigate(const std::string& pageUrl) override;
  void Maximize() override;

  void OnDocumentComplete() override;
  void OnNavigationError(const NavigationFailure& failure) override;
  void OnQuit() override;
  void OnPageProcessCrashed(const std::string& cause) override;
  void OnPageHung(const std::string& page, std::chrono::seconds silent) override;
  void OnRefused(const Refusal& refusal) override;
  void OnScriptDialog(const ScriptDialogShown& dialog) override;

  bool isUrl = false;
  // Start-up's site file when it named no plain file.
  std::string missingSiteFile;

 private:
  void HideScrollBars();

  KioskServices services_;
  BrowserView& browser_;
  WindowHost& host_;
  RestoreAndExit restoreAndExit_;
  EscapeExit escape_;
  std::string siteAddress_;  // the first address start-up navigated to
};

}  // namespace tollaven
