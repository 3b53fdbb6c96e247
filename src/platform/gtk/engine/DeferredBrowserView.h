// SPDX-License-Identifier: MIT
#pragma once

// The browser in the kiosk window, made when the window first navigates.
// The engine fixes what its sandbox lets page processes read before it
// starts its first process, and making a view starts one; the folder a
// local page needs (PageSandbox) is known only from the address. So the
// view is made for the first address, with that folder, and put in the
// window then; start-up navigates before the window is first shown.
// Implemented: one WebKitBrowserView for the window's life, made at the
// first Navigate; the usage message, which navigates nowhere, starts no
// engine process at all.
// Not yet: a second view for a later page elsewhere on disk (the page
// navigates within its one view).

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/gtk/engine/WebKitBrowserView.h"
#include "window/BrowserView.h"
#include "window/PageSettings.h"

namespace tollaven {

class DeferredBrowserView : public BrowserView {
 public:
  // The view goes into `window` when it is made, with `settings` (see
  // WebKitBrowserView).
  DeferredBrowserView(GtkWindow* window, BrowserEvents& events, const PageSettings& settings);

  // The view's widget; null until the first Navigate.
  GtkWidget* widget() const { return view_ ? view_->widget() : nullptr; }

  void Navigate(const std::string& address) override;
  void StartOver(const std::string& address) override;
  void HideScrollBars() override;
  void End() override;

 private:
  // The view, made for `address` the first time.
  WebKitBrowserView& ViewFor(const std::string& address);

  GtkWindow* window_;
  BrowserEvents& events_;
  PageSettings settings_;
  std::unique_ptr<WebKitBrowserView> view_;
  bool scrollBarsHidden_ = false;
};

}  // namespace tollaven
