// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/HungPageWatch.h"

#include <memory>
#include <utility>

#include "platform/gtk/engine/KioskScriptWorld.h"

namespace tollaven {
namespace {

constexpr guint kTickMilliseconds = 1000;
constexpr const char* kQuestion = "0";
// A dialog closed by its bound lets the page answer within moments.
constexpr std::chrono::seconds kDialogGrace{1};

}  // namespace

HungPageWatch::HungPageWatch(WebKitWebView* view, std::chrono::seconds bound, std::function<void()> hung)
    : view_(view), silence_(bound), hung_(std::move(hung)) {}

HungPageWatch::~HungPageWatch() {
  if (tick_ != 0) g_source_remove(tick_);
  if (dialogTimer_ != 0) g_source_remove(dialogTimer_);
}

void HungPageWatch::DocumentCommitted() {
  ++document_;
  asking_ = false;
  silence_.Forget();
  if (tick_ == 0) tick_ = g_timeout_add(kTickMilliseconds, OnTick, this);
}

void HungPageWatch::DialogShown(std::chrono::seconds bound) {
  silence_.Hold();
  if (dialogTimer_ != 0) g_source_remove(dialogTimer_);
  const auto seconds = static_cast<guint>((bound + kDialogGrace).count());
  dialogTimer_ = g_timeout_add_seconds(seconds, OnDialogBoundPassed, this);
}

void HungPageWatch::Ask() {
  asking_ = true;
  silence_.Asked(PageSilence::Clock::now());
  webkit_web_view_evaluate_javascript(view_, kQuestion, -1, kKioskScriptWorld, nullptr, nullptr, OnAnswer,
                                      new Question{this, document_});
}

gboolean HungPageWatch::OnTick(gpointer self) {
  auto* watch = static_cast<HungPageWatch*>(self);
  if (watch->silence_.Hung(PageSilence::Clock::now())) {
    watch->tick_ = 0;
    watch->hung_();
    return G_SOURCE_REMOVE;
  }
  if (!watch->asking_) watch->Ask();
  return G_SOURCE_CONTINUE;
}

gboolean HungPageWatch::OnDialogBoundPassed(gpointer self) {
  auto* watch = static_cast<HungPageWatch*>(self);
  watch->dialogTimer_ = 0;
  watch->silence_.Release(PageSilence::Clock::now());
  return G_SOURCE_REMOVE;
}

// An error is an answer too: the page's process ran the question, or is
// gone, which the engine reports by itself.
void HungPageWatch::OnAnswer(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Question> question(static_cast<Question*>(data));
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  g_clear_error(&error);
  HungPageWatch* watch = question->watch;
  if (question->document != watch->document_) return;
  watch->asking_ = false;
  watch->silence_.Answered();
}

void HungPageWatch::EngineSaysUnresponsive() { silence_.EngineSaysUnresponsive(PageSilence::Clock::now()); }

}  // namespace tollaven
