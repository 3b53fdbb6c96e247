// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/PageLanguagesSetting.h"

#include <string>
#include <vector>

#include "platform/BackendChoice.h"
#include "window/PageLanguages.h"

namespace tollaven {

// Passes the tags PageLanguages finds for the process's environment to the engine as a
// null-terminated array.
void SetPageLanguages(WebKitWebContext* context) {
  const std::vector<std::string> languages = PageLanguages(ProcessEnvironment);
  std::vector<const char*> list;
  // These pointers borrow from `languages`, which must stay unchanged until the call below.
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

}  // namespace tollaven
