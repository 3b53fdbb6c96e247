// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

#include "window/PageRequests.h"

namespace tollaven {

// The embedded browser, as the window drives it.
class BrowserView {
 public:
  virtual ~BrowserView() = default;
  // Starts loading `address` (a web address, with or without its scheme, or
  // a local path); throws when the browser refuses it outright.
  virtual void Navigate(const std::string& address) = 0;
  // Loads `address` as Navigate does, as the start of a new visit: whatever
  // the view is doing (a page still loading included) gives way, the page
  // shows at its own scale, and once it has come the history holds it
  // alone, so nothing goes back or forward to the last visitor's pages.
  virtual void StartOver(const std::string& address) = 0;
  // Hides the scroll bars of every document the browser shows at the top
  // level, from now on; calling it again changes nothing. May throw.
  virtual void HideScrollBars() = 0;
  // Ends the browser's page process at once, as the program ends: one whose
  // script never returns would go on without the program, holding a core.
  virtual void End() = 0;
};

// A document (the page's or a frame's) that could not be loaded.
struct NavigationFailure {
  std::string address;   // the address that failed; a local file as its path
  std::string cause;     // short, e.g. "connection refused", "HTTP status 404"
  bool inFrame = false;  // a frame's document, not the page's own
};

// What the browser tells the window.
class BrowserEvents {
 public:
  virtual ~BrowserEvents() = default;
  virtual void OnDocumentComplete() = 0;
  virtual void OnNavigationError(const NavigationFailure& failure) = 0;
  // The page asked to close its window.
  virtual void OnQuit() = 0;
  // `cause` says how it ended, e.g. "the page process crashed".
  virtual void OnPageProcessCrashed(const std::string& cause) = 0;
  // The page, shown at `page`, has answered nothing for `silent`.
  virtual void OnPageHung(const std::string& page, std::chrono::seconds silent) = 0;
  // The browser did not carry out what the page asked (a file chooser, a
  // download, a print); the page goes on.
  virtual void OnRefused(const Refusal& refusal) = 0;
  // The page shows a script dialog, which closes by itself after its bound.
  virtual void OnScriptDialog(const ScriptDialogShown& dialog) = 0;
};

}  // namespace tollaven
