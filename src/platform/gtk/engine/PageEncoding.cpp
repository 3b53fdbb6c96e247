// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/PageEncoding.h"

namespace tollaven {
namespace {

// Sets the fallback charset, then looks through the engine's features for the detector by its
// identifier and turns it on; where no feature bears that identifier, the fallback alone applies.
constexpr const char* kFallback = "windows-1252";
constexpr const char* kDetector = "UsesEncodingDetector";

}  // namespace

void ApplyPageEncoding(WebKitSettings* settings) {
  webkit_settings_set_default_charset(settings, kFallback);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), kDetector) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
  // Released only after the loop, whose features belong to the list.
  webkit_feature_list_unref(features);
}

}  // namespace tollaven
