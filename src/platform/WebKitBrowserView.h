#pragma once

// The embedded browser on WebKitGTK (API 4.1).
// Implemented:
//  - navigate: web addresses as given; an absolute local path as that file;
//    bytes that are not UTF-8 are percent-encoded;
//  - scroll bars: after each completed document the top-level document's
//    scroll bars are hidden (overflow hidden on its root and body, set from an
//    isolated script world so page scripts cannot interfere with the script);
//  - notifications, all connected in ConnectSignals(): document complete,
//    navigation error (network errors, invalid addresses and HTTP status
//    400 and above on the page's document), close, page-process crash.
// Not yet:
//  - failed loads inside sub-frames.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "window/BrowserView.h"

namespace tollaven {

class WebKitBrowserView : public BrowserView {
 public:
  explicit WebKitBrowserView(BrowserEvents& events);
  WebKitBrowserView(const WebKitBrowserView&) = delete;
  WebKitBrowserView& operator=(const WebKitBrowserView&) = delete;

  // The view, owned by whatever container it is added to.
  GtkWidget* widget() const { return GTK_WIDGET(view_); }

  void Navigate(const std::string& address) override;
  void HideScrollBars() override;

 private:
  void ConnectSignals();

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static void OnClose(WebKitWebView* view, gpointer self);
  static void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);

  BrowserEvents& events_;
  WebKitWebView* view_;
};

}  // namespace tollaven
