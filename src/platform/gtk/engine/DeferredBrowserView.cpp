// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/DeferredBrowserView.h"

#include <exception>
#include <optional>

#include "platform/gtk/engine/PageAddress.h"
#include "platform/gtk/engine/PageSandbox.h"

namespace tollaven {

DeferredBrowserView::DeferredBrowserView(GtkWindow* window, BrowserEvents& events, const PageSettings& settings)
    : window_(window), events_(events), settings_(settings) {}

void DeferredBrowserView::Navigate(const std::string& address) { ViewFor(address).Navigate(address); }

void DeferredBrowserView::StartOver(const std::string& address) { ViewFor(address).StartOver(address); }

WebKitBrowserView& DeferredBrowserView::ViewFor(const std::string& address) {
  if (!view_) {
    std::optional<std::string> folder;
    try {
      folder = ReadableFolderFor(PageAddressUri(address));
    } catch (const std::exception&) {
      // The view's own Navigate reports the address it cannot take.
    }
    view_ = std::make_unique<WebKitBrowserView>(events_, settings_, folder);
    if (scrollBarsHidden_) view_->HideScrollBars();
    gtk_container_add(GTK_CONTAINER(window_), view_->widget());
    gtk_widget_show(view_->widget());
  }
  return *view_;
}

// The window hides them before it first navigates.
void DeferredBrowserView::HideScrollBars() {
  scrollBarsHidden_ = true;
  if (view_) view_->HideScrollBars();
}

// Before the first Navigate there is no page process to end.
void DeferredBrowserView::End() {
  if (view_) view_->End();
}

}  // namespace tollaven
