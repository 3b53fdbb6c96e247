// SPDX-License-Identifier: MIT
#pragma once

// What the kiosk does when a server asks for a user name and password
// (HTTP authentication, for the page, a frame or a proxy).
// Implemented:
//  - credentials in the address (`http://user:password@host/`) are sent by
//    the engine on its own; when that server asks again before any box was
//    shown for it, it refused them: that is a failed load, not a box left
//    for a screen nobody may watch;
//  - otherwise the engine's login box is shown, and every response bound is
//    held while it is open: the server has answered, and a person may be
//    typing. The bounds start again in full once the box is answered or
//    cancelled; a box answered with wrong credentials is shown again;
//    Cancel lets the server's 401 response through, which then fails as
//    any status of 400 and above does.
// Not yet: naming the frame whose credentials were refused (its server's
// origin is named when it is not the page's own); credentials a person
// typed are not kept for the next start.

#include <webkit2/webkit2.h>

#include <optional>
#include <set>
#include <string>

#include "platform/gtk/engine/ResponseDeadlines.h"

namespace tollaven {

class LoginBoxes {
 public:
  explicit LoginBoxes(ResponseDeadlines& deadlines) : deadlines_(deadlines) {}
  LoginBoxes(const LoginBoxes&) = delete;
  LoginBoxes& operator=(const LoginBoxes&) = delete;

  // For the engine's authenticate signal: the cause to fail the load with,
  // or nullopt to let the engine show its box.
  std::optional<std::string> Challenge(WebKitAuthenticationRequest* request);

  // The address to name for a refused challenge: `pageUri` when the
  // challenge came from its server, else that server's origin.
  static std::string ChallengedAddress(WebKitAuthenticationRequest* request, const std::string& pageUri);

 private:
  struct Hold {
    LoginBoxes* owner;
    bool released;
  };

  // Answered (accepted), cancelled, or dropped by the engine.
  static void OnAnswered(gpointer hold);
  static void OnRequestGone(gpointer hold);
  static void ReleaseHold(Hold* hold);

  ResponseDeadlines& deadlines_;
  std::set<std::string> boxesShown_;  // the origins a box has been shown for
};

}  // namespace tollaven
