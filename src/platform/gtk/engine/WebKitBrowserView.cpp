// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/WebKitBrowserView.h"

#include <string>

#include "platform/gtk/engine/LoadFailure.h"
#include "platform/gtk/engine/LoopingVideo.h"
#include "platform/gtk/engine/PageAddress.h"
#include "platform/gtk/engine/PageEncoding.h"
#include "platform/gtk/engine/PageLanguagesSetting.h"
#include "platform/gtk/engine/PageSandbox.h"
#include "platform/gtk/engine/ProxyInUse.h"
#include "platform/gtk/engine/SessionHistory.h"
#include "platform/gtk/engine/SiteData.h"
#include "platform/gtk/engine/WebKitEngineSettings.h"
#include "platform/gtk/shell/DisplayNews.h"
#include "window/AddressCredentials.h"

namespace tollaven {
namespace {

// The viewport takes its scroll bars from the root; a body that scrolls by
// itself (the root's overflow set too) has its own. A user sheet's
// !important wins over the page's own rules.
constexpr const char* kNoScrollBars = ":root, body { scrollbar-width: none !important; }";

constexpr guint kFirstHttpError = 400;

// A load replaced by another one, a document handed to a download or a
// media player: none of these is a failed navigation.
bool IsInterruption(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

constexpr const char* kBlankPage = "about:blank";
// Where a document's redirects are counted, on the document's resource.
constexpr const char* kRedirects = "tollaven-redirects";

std::string NoResponseCause(std::chrono::seconds bound) {
  return "no response within " + std::to_string(bound.count()) + " s";
}

// Site data, languages, the sandbox, the website policies and the
// looping-video script are fixed when the view is made.
WebKitWebView* NewKioskView(const std::optional<std::string>& readableFolder) {
  WebKitWebContext* context = NewSiteDataContext();
  SetPageLanguages(context);
  ConfinePages(context, readableFolder);
  WebKitWebsitePolicies* policies = PublicScreenPolicy::NewWebsitePolicies();
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "website-policies", policies, nullptr));
  g_object_unref(policies);
  g_object_unref(context);
  AddLoopingVideoScript(webkit_web_view_get_user_content_manager(view));
  return view;
}

}  // namespace

WebKitBrowserView::WebKitBrowserView(BrowserEvents& events, const PageSettings& settings,
                                     const std::optional<std::string>& readableFolder)
    : events_(events),
      settings_(settings),
      view_(NewKioskView(readableFolder)),
      deadlines_(settings.responseTimeout,
                 [this](const std::string& uri, bool page) {
                   if (page) webkit_web_view_stop_loading(view_);
                   Fail(uri, NoResponseCause(settings_.responseTimeout), !page);
                 }),
      policy_(view_, events_, settings.dialogTimeout, [this] { return ShownPage(); }),
      hungPage_(view_, settings.hungPageTimeout,
                [this] { events_.OnPageHung(ShownPage(), settings_.hungPageTimeout); }) {
  ApplyEngineSettings(webkit_web_view_get_settings(view_));
  ApplyPageEncoding(webkit_web_view_get_settings(view_));
  ConnectSignals();
}

void WebKitBrowserView::ConnectSignals() {
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(OnLoadFailedWithTlsErrors), this);
  g_signal_connect(view_, "resource-load-started", G_CALLBACK(OnResourceLoadStarted), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view_, "close", G_CALLBACK(OnClose), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
  g_signal_connect(view_, "authenticate", G_CALLBACK(OnAuthenticate), this);
  // After PublicScreenPolicy's own handler, which shows the dialog.
  g_signal_connect(view_, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(OnResponsiveChanged), this);
}

void WebKitBrowserView::Navigate(const std::string& address) {
  const std::string uri = PageAddressUri(address);
  addressGiven_ = address;
  localPathHint_ = LocalPathHint(address);
  // A mode change made just before reaches GDK as news on its own
  // connection to the display server: taken in now, so that the page process
  // the engine starts below is told the screen in force.
  TakeInDisplayNews(gtk_widget_get_display(widget()));
  if (uri.empty()) {
    // Said from the main loop, as a failed load is.
    g_idle_add(ReportBlankAddress, this);
    return;
  }
  // At once, before the window is first shown, as the engine expects: a
  // page process started after the view was drawn makes the engine's next
  // paint of a resized view wait for the process's first picture, up to
  // 500 ms, holding the page's load back (on Wayland the compositor sends the
  // full-screen size just then).
  webkit_web_view_load_uri(view_, uri.c_str());
}

void WebKitBrowserView::StartOver(const std::string& address) {
  policy_.LeaveForNextVisitor(true);
  // Before the load starts: its page is the one whose history is cut.
  newVisitLoading_ = true;
  Navigate(address);
}

gboolean WebKitBrowserView::ReportBlankAddress(gpointer self) {
  auto* browser = static_cast<WebKitBrowserView*>(self);
  browser->events_.OnNavigationError({browser->addressGiven_, "blank address"});
  return G_SOURCE_REMOVE;
}

void WebKitBrowserView::HideScrollBars() {
  if (scrollBarsHidden_) return;
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kNoScrollBars, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view_), sheet);
  webkit_user_style_sheet_unref(sheet);
  scrollBarsHidden_ = true;
}

void WebKitBrowserView::End() {
  ending_ = true;
  webkit_web_view_terminate_web_process(view_);
}

void WebKitBrowserView::Fail(const std::string& uri, const std::string& cause, bool inFrame) {
  // Until the first page has come, a failure is the given address's.
  const bool hinted = !localPathHint_.empty() && !committed_;
  events_.OnNavigationError(
      {FailedAddress(WithoutPassword(uri)), hinted ? cause + "; " + localPathHint_ : cause, inFrame});
}

std::string WebKitBrowserView::CauseOf(const GError* error, const std::string& uri, WebKitWebResource* document) {
  LoadContext context;
  if (document != nullptr) context.redirects = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(document), kRedirects));
  if (IsUnreachable(error)) context.proxy = ProxyInUse(uri);
  if (IsUnexplained(error)) {
    if (const auto ended = processes_.NetworkProcessEnd()) {
      context.networkProcessEnd = ProcessEndCause("the browser's network process", *ended);
    }
  }
  return LoadErrorCause(error, context);
}

std::string WebKitBrowserView::ShownPage() const {
  if (!committedUri_.empty()) return FailedAddress(committedUri_);
  const gchar* uri = webkit_web_view_get_uri(view_);
  return uri != nullptr ? FailedAddress(uri) : std::string(kBlankPage);
}

void WebKitBrowserView::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* browser = static_cast<WebKitBrowserView*>(self);
  const gchar* uri = webkit_web_view_get_uri(view);
  const bool blank = uri == nullptr || g_strcmp0(uri, kBlankPage) == 0;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      browser->pageRequested_ = !blank;
      browser->requestedUri_ = uri != nullptr ? uri : "";
      // A page process in the sandbox may end, and its launcher be gone,
      // before the engine tells of the commit.
      browser->processes_.Look();
      break;
    case WEBKIT_LOAD_COMMITTED:
      browser->committed_ = true;
      browser->committedUri_ = uri != nullptr ? uri : "";
      // The old page's documents are gone, and so are their waits.
      browser->pendingFrameDocuments_.clear();
      browser->deadlines_.Forget();
      // The document may have come with a page process of its own.
      browser->processes_.Look();
      browser->hungPage_.DocumentCommitted();
      if (browser->newVisitLoading_) {
        browser->newVisitLoading_ = false;
        browser->policy_.LeaveForNextVisitor(false);
        KeepOnlyShownPage(view);
      }
      // A blocked port is refused inside the engine: the page commits an
      // empty document and no failure is reported.
      if (blank && browser->pageRequested_) browser->Fail(browser->requestedUri_, "port blocked by the browser");
      break;
    case WEBKIT_LOAD_FINISHED:
      browser->events_.OnDocumentComplete();
      break;
    default:
      break;
  }
}

gboolean WebKitBrowserView::OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                                         gpointer self) {
  if (IsInterruption(error)) return FALSE;
  auto* browser = static_cast<WebKitBrowserView*>(self);
  browser->Fail(uri, browser->CauseOf(error, uri, webkit_web_view_get_main_resource(view)));
  return TRUE;
}

gboolean WebKitBrowserView::OnLoadFailedWithTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                                      GTlsCertificateFlags errors, gpointer self) {
  static_cast<WebKitBrowserView*>(self)->Fail(uri, TlsErrorCause(errors));
  return TRUE;
}

// Navigation actions are decided for the page and for every sub-frame, and
// responses only for frame documents, never for images, scripts or fetches.
gboolean WebKitBrowserView::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self) {
  auto* browser = static_cast<WebKitBrowserView*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    browser->pendingFrameDocuments_.insert(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    WebKitURIResponse* response =
        webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    const guint status = webkit_uri_response_get_status_code(response);
    if (status >= kFirstHttpError) {
      const bool page =
          webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision));
      browser->Fail(webkit_uri_response_get_uri(response), "HTTP status " + std::to_string(status), !page);
    }
  }
  return FALSE;
}

// Every document load, the page's and each frame's, gets a bounded wait for
// its response; a frame document's own failures are watched here too (the
// page's come as load-failed).
void WebKitBrowserView::OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                              WebKitURIRequest* request, gpointer self) {
  auto* browser = static_cast<WebKitBrowserView*>(self);
  if (resource == webkit_web_view_get_main_resource(view)) {
    browser->deadlines_.Watch(resource, true);
    g_signal_connect(resource, "sent-request", G_CALLBACK(OnDocumentRequestSent), self);
    return;
  }
  const auto pending = browser->pendingFrameDocuments_.find(webkit_uri_request_get_uri(request));
  if (pending == browser->pendingFrameDocuments_.end()) return;
  browser->pendingFrameDocuments_.erase(pending);
  browser->deadlines_.Watch(resource, false);
  g_signal_connect(resource, "sent-request", G_CALLBACK(OnDocumentRequestSent), self);
  g_signal_connect(resource, "failed", G_CALLBACK(OnFrameDocumentFailed), self);
  g_signal_connect(resource, "failed-with-tls-errors", G_CALLBACK(OnFrameDocumentFailedWithTlsErrors), self);
}

void WebKitBrowserView::OnFrameDocumentFailed(WebKitWebResource* resource, GError* error, gpointer self) {
  if (IsInterruption(error)) return;
  auto* browser = static_cast<WebKitBrowserView*>(self);
  const std::string uri = webkit_web_resource_get_uri(resource);
  browser->Fail(uri, browser->CauseOf(error, uri, resource), true);
}

// A request sent again for a redirect.
void WebKitBrowserView::OnDocumentRequestSent(WebKitWebResource* resource, WebKitURIRequest*,
                                              WebKitURIResponse* redirected, gpointer) {
  if (redirected == nullptr) return;
  const int redirects = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(resource), kRedirects));
  g_object_set_data(G_OBJECT(resource), kRedirects, GINT_TO_POINTER(redirects + 1));
}

// A frame's certificate refused: the page's own comes as load-failed-with-tls-errors.
void WebKitBrowserView::OnFrameDocumentFailedWithTlsErrors(WebKitWebResource* resource, GTlsCertificate*,
                                                           GTlsCertificateFlags errors, gpointer self) {
  static_cast<WebKitBrowserView*>(self)->Fail(webkit_web_resource_get_uri(resource), TlsErrorCause(errors), true);
}

void WebKitBrowserView::OnClose(WebKitWebView*, gpointer self) {
  static_cast<WebKitBrowserView*>(self)->events_.OnQuit();
}

void WebKitBrowserView::OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                               gpointer self) {
  auto* browser = static_cast<WebKitBrowserView*>(self);
  if (browser->ending_) return;
  browser->events_.OnPageProcessCrashed(
      ProcessEndCause("the page process", browser->processes_.PageProcessEnd(reason)));
}

// A login box the engine shows by itself when this returns FALSE.
gboolean WebKitBrowserView::OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer self) {
  auto* browser = static_cast<WebKitBrowserView*>(self);
  const auto refused = browser->loginBoxes_.Challenge(request);
  if (!refused) return FALSE;
  browser->Fail(LoginBoxes::ChallengedAddress(request, browser->requestedUri_), *refused);
  return TRUE;
}

// The page's scripts wait for the dialog: that is no silence of the page's.
gboolean WebKitBrowserView::OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer self) {
  auto* browser = static_cast<WebKitBrowserView*>(self);
  browser->hungPage_.DialogShown(browser->settings_.dialogTimeout);
  return FALSE;
}

// The engine's own word that the page process stopped answering input;
// answering again, the process answers the watch's question out as well.
void WebKitBrowserView::OnResponsiveChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
  if (webkit_web_view_get_is_web_process_responsive(view)) return;
  static_cast<WebKitBrowserView*>(self)->hungPage_.EngineSaysUnresponsive();
}

}  // namespace tollaven
