// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/SiteData.h"

#include <glib.h>

namespace tollaven {
namespace {

constexpr const char* kCleanStart = "TOLLAVEN_CLEAN_START";
// Fixed, so the data stays where it is under any name the binary is run by.
constexpr const char* kFolderName = "tollaven";

}  // namespace

SiteDataPlace SiteDataPlaceFor(const EnvironmentValue& environment, const std::string& userData,
                               const std::string& userCache) {
  // A public screen that asked for a clean start must get one: any value
  // but the explicit "0" counts, so "yes" or "true" do not keep data.
  const auto clean = environment(kCleanStart);
  if (clean && !clean->empty() && *clean != "0") return {false, "", "", ""};
  const std::string data = userData + "/" + kFolderName;
  return {true, data, userCache + "/" + kFolderName, data + "/cookies.sqlite"};
}

WebKitWebContext* NewSiteDataContext() {
  const SiteDataPlace place = SiteDataPlaceFor(ProcessEnvironment, g_get_user_data_dir(), g_get_user_cache_dir());
  if (!place.kept) return webkit_web_context_new_ephemeral();
  // Cookies hold logins: folders made here are the user's alone. Folders an
  // operator made keep the mode they were given.
  for (const std::string& folder : {place.dataFolder, place.cacheFolder}) {
    g_mkdir_with_parents(folder.c_str(), 0700);
  }
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", place.dataFolder.c_str(), "base-cache-directory", place.cacheFolder.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // WebKit keeps cookies in memory unless told where to write them.
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context), place.cookieFile.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return context;
}

}  // namespace tollaven
