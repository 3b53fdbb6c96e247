// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/SessionHistory.h"

#include <memory>

namespace tollaven {
namespace {

// The engine's session state, format 2: (version, [entry], current entry),
// each entry its title, its main frame's state and a policy.
constexpr guint16 kVersion = 2;
// One text for both strings below, so that the type the bytes are read as and the format that
// takes them apart agree.
#define TOLLAVEN_SESSION_ENTRY "(s(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)u)"
constexpr const char* kStateType = "(qa" TOLLAVEN_SESSION_ENTRY "mu)";
// The `@` takes or gives the whole array as one GVariant, so entries are carried over without
// being unpacked.
constexpr const char* kStateFormat = "(q@a" TOLLAVEN_SESSION_ENTRY "mu)";
#undef TOLLAVEN_SESSION_ENTRY

struct VariantRelease {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct BytesRelease {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct StateRelease {
  void operator()(WebKitWebViewSessionState* state) const { webkit_web_view_session_state_unref(state); }
};
using Variant = std::unique_ptr<GVariant, VariantRelease>;
using Bytes = std::unique_ptr<GBytes, BytesRelease>;
using State = std::unique_ptr<WebKitWebViewSessionState, StateRelease>;

}  // namespace

// Serializes the view's state, picks the current entry out of it and restores a state with that
// entry alone. The view is untouched until the restore, so each `false` leaves its history as it
// was.
bool KeepOnlyShownPage(WebKitWebView* view) {
  const State state(webkit_web_view_get_session_state(view));
  const Bytes bytes(webkit_web_view_session_state_serialize(state.get()));
  const Variant whole(g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(kStateType), bytes.get(), FALSE)));
  // GVariant reads malformed data as default values instead of failing, so this check must come
  // before any value is used.
  if (!g_variant_is_normal_form(whole.get())) return false;
  guint16 version = 0;
  GVariant* entries = nullptr;
  gboolean hasCurrent = FALSE;
  guint32 current = 0;
  g_variant_get(whole.get(), kStateFormat, &version, &entries, &hasCurrent, &current);
  // `@` gave a reference of our own, released on every return from here.
  const Variant held(entries);
  // The index counts from 0: with three entries, 0 to 2 pass and 3 is refused.
  if (version != kVersion || !hasCurrent || current >= g_variant_n_children(entries)) return false;
  if (g_variant_n_children(entries) == 1) return true;
  GVariant* shown = g_variant_get_child_value(entries, current);
  GVariant* alone = g_variant_new_array(nullptr, &shown, 1);
  // The array holds its own reference to the entry.
  g_variant_unref(shown);
  // The current index becomes 0: of entries A, B, C with current 1, only B is left, at 0. The new
  // variant takes over the floating `alone`.
  const Variant trimmed(g_variant_ref_sink(g_variant_new(kStateFormat, kVersion, alone, TRUE, 0U)));
  const Bytes trimmedBytes(g_variant_get_data_as_bytes(trimmed.get()));
  const State restored(webkit_web_view_session_state_new(trimmedBytes.get()));
  if (!restored) return false;
  webkit_web_view_restore_session_state(view, restored.get());
  return true;
}

}  // namespace tollaven
