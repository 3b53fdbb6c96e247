// SPDX-License-Identifier: MIT
#pragma once

// The embedded browser on WebKitGTK (API 4.1).
// Implemented:
//  - the view is made with the kiosk's site data (SiteData: kept across
//    starts, or memory only), its page processes in the engine's sandbox
//    (PageSandbox), and its website policies (PublicScreenPolicy: media
//    plays by itself, with its sound);
//  - navigate: the address read as desktop browsers read a typed address
//    (see PageAddress); the load starts at once, before the window is first
//    shown (the engine's paint of a view resized after its page process
//    started waits for that process, up to 500 ms), once GDK has taken in any
//    display-mode change made before it, because the page process takes the
//    screen's size from GDK's monitors once, when it starts;
//  - start over (for the next visitor): the address loaded as by navigate,
//    replacing any load under way; a new load shows the page at its own
//    scale, as the engine starts every new page, and once it has come the
//    history holds it alone (SessionHistory);
//  - scroll bars: a user style sheet for the top frame sets
//    `scrollbar-width: none` on the root and the body of every document
//    shown there, documents rewritten by their own scripts included; nothing
//    else of the page changes (no clipping, the page scrolls as before);
//  - notifications, all connected in ConnectSignals(): document complete,
//    navigation error, close, page-process crash, the page process's
//    responsiveness (for HungPageWatch); the page's requests
//    below in PublicScreenPolicy's table;
//  - a navigation error is a failed document load in any frame: network
//    errors, invalid addresses, TLS errors and blocked ports of the page, an
//    HTTP status of 400 and above on any frame's document, network and TLS
//    errors of a sub-frame's document (told from images and scripts by the
//    navigation the frame asked for), and a page or frame document with no response
//    within the operator's bound (the page's load is stopped), and credentials in the
//    address that the server refused (see LoginBoxes, which also holds the
//    bound while the engine's login box is open). Loads replaced by
//    another one are not. Each comes with its address (its host as written,
//    without a password) and a short cause; a failure of the address given
//    that looks meant as a local file says it needs an absolute path; a
//    frame's failure says so (NavigationFailure::inFrame);
//  - a page that stops answering ends (HungPageWatch); how a page process
//    ended, as the engine and the system tell (EngineProcesses); the page
//    process ended with the program (End);
//  - pinch zoom only where the page allows it, by its viewport and its
//    touch-action (PinchZoom);
//  - what a public screen refuses or changes of what a page asks (file
//    choosers, downloads, printing, the context menu, new windows, script
//    dialogs, autoplay): PublicScreenPolicy, one table.
// Not yet:
//  - an iframe whose address the engine rejects outright (it shows an empty
//    frame and reports nothing, even to a web-process extension);
//  - telling the page about a display-mode change made after its page
//    process started (WebKitGTK 2.50 on GTK 3 sends the screen's size again
//    only when a monitor is added or removed).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <string>
#include <unordered_set>

#include "platform/gtk/engine/EngineProcesses.h"
#include "platform/gtk/engine/HungPageWatch.h"
#include "platform/gtk/engine/LoginBoxes.h"
#include "platform/gtk/engine/ResponseDeadlines.h"
#include "platform/gtk/policy/PinchZoom.h"
#include "platform/gtk/policy/PublicScreenPolicy.h"
#include "window/BrowserView.h"
#include "window/PageSettings.h"

namespace tollaven {

class WebKitBrowserView : public BrowserView {
 public:
  // `settings`: the bounds of a script dialog, a document's response and a
  // page's silence; `readableFolder`: what the page processes may read of
  // the machine's files (see PageSandbox).
  WebKitBrowserView(BrowserEvents& events, const PageSettings& settings,
                    const std::optional<std::string>& readableFolder);
  WebKitBrowserView(const WebKitBrowserView&) = delete;
  WebKitBrowserView& operator=(const WebKitBrowserView&) = delete;

  // The view, owned by whatever container it is added to.
  GtkWidget* widget() const { return GTK_WIDGET(view_); }

  void Navigate(const std::string& address) override;
  void StartOver(const std::string& address) override;
  void HideScrollBars() override;
  void End() override;

 private:
  void ConnectSignals();
  void Fail(const std::string& uri, const std::string& cause, bool inFrame = false);
  // The cause of a failed document load, with what the kiosk knows beside
  // the error: the load's redirects, its proxy, the engine's network process.
  std::string CauseOf(const GError* error, const std::string& uri, WebKitWebResource* document);
  // The address the view shows, for what the page asked.
  std::string ShownPage() const;

  static gboolean ReportBlankAddress(gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailedWithTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate,
                                            GTlsCertificateFlags errors, gpointer self);
  static void OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest* request,
                                    gpointer self);
  static void OnFrameDocumentFailed(WebKitWebResource* resource, GError* error, gpointer self);
  static void OnDocumentRequestSent(WebKitWebResource* resource, WebKitURIRequest* request,
                                    WebKitURIResponse* redirected, gpointer self);
  static void OnFrameDocumentFailedWithTlsErrors(WebKitWebResource* resource, GTlsCertificate* certificate,
                                                 GTlsCertificateFlags errors, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static void OnClose(WebKitWebView* view, gpointer self);
  static void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean OnAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer self);
  static gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static void OnResponsiveChanged(WebKitWebView* view, GParamSpec* property, gpointer self);

  BrowserEvents& events_;
  PageSettings settings_;
  WebKitWebView* view_;
  // Addresses frames asked to navigate to whose documents have not started
  // loading yet; forgotten when the page itself commits a new document.
  std::unordered_multiset<std::string> pendingFrameDocuments_;
  ResponseDeadlines deadlines_;
  PublicScreenPolicy policy_;
  PinchZoom pinch_{view_};
  LoginBoxes loginBoxes_{deadlines_};
  HungPageWatch hungPage_;
  EngineProcesses processes_;
  bool ending_ = false;  // End() ends the page process: the engine's report of that is not news
  std::string addressGiven_;   // as Navigate got it, for a report when it holds no address
  std::string localPathHint_;  // added to a failure of that address (LocalPathHint)
  bool committed_ = false;     // a page has come
  std::string committedUri_;   // the page's address once its document came
  bool newVisitLoading_ = false;  // the load started starts a new visit: its history is cut once its page comes
  std::string requestedUri_;      // the current top-level load's address
  bool pageRequested_ = false;    // the current top-level load asked for more than about:blank
  bool scrollBarsHidden_ = false;
};

}  // namespace tollaven
