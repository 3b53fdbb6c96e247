#pragma once

#include <string>

namespace tollaven {

// The embedded browser, as the window drives it.
class BrowserView {
 public:
  virtual ~BrowserView() = default;
  // Starts loading `address` (a web address or a local path); throws when the
  // browser refuses it outright.
  virtual void Navigate(const std::string& address) = 0;
  // Hides the top-level document's scroll bars; may throw.
  virtual void HideScrollBars() = 0;
};

// What the browser tells the window.
class BrowserEvents {
 public:
  virtual ~BrowserEvents() = default;
  virtual void OnDocumentComplete() = 0;
  virtual void OnNavigationError() = 0;
  // The page asked to close its window.
  virtual void OnQuit() = 0;
  virtual void OnPageProcessCrashed() = 0;
};

}  // namespace tollaven
