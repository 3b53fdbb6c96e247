// SPDX-License-Identifier: MIT
#include "platform/gtk/policy/MediaAutoplay.h"

namespace tollaven {

WebKitWebsitePolicies* NewMediaAutoplayPolicies() {
  // Nobody is there to click: an unattended screen's narration, shop video or
  // call-up gong must start on its own.
  return webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
}

}  // namespace tollaven
