// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/LoopingVideo.h"

namespace tollaven {
namespace {

// The listeners sit on the window in the capture phase and are added before
// any script of the page's, so they see a video's events first and can keep
// the script's own from every listener of the page's.
constexpr const char* kSeekWhilePaused = R"(
(() => {
  const sought = new WeakSet();
  const hidden = new WeakMap();
  const resumed = new WeakSet();
  const own = ['pause', 'seeking', 'seeked', 'play', 'playing'];
  const plainSource = v => !v.srcObject && !v.currentSrc.startsWith('blob:');
  function seekOnce(event) {
    const v = event.target;
    if (!(v instanceof HTMLVideoElement) || !v.loop || sought.has(v)) return;
    if (v.readyState < v.HAVE_METADATA || v.seeking || v.ended || !plainSource(v)) return;
    sought.add(v);
    const playing = !v.paused;
    hidden.set(v, new Set(playing ? own : ['seeking', 'seeked']));
    if (playing) {
      resumed.add(v);
      v.pause();
    }
    v.currentTime += 1e-6;
  }
  addEventListener('loadstart', event => {
    sought.delete(event.target);
    hidden.delete(event.target);
    resumed.delete(event.target);
  }, true);
  addEventListener('canplay', seekOnce, true);
  addEventListener('timeupdate', seekOnce, true);
  for (const type of own) {
    addEventListener(type, event => {
      const v = event.target, left = hidden.get(v);
      if (!left || !left.delete(type)) return;
      event.stopImmediatePropagation();
      if (type === 'seeked' && resumed.delete(v)) v.play().catch(() => {});
    }, true);
  }
})();
)";

// A world of its own: the page's scripts neither see it nor can change the
// functions it calls.
constexpr const char* kWorld = "tollaven-looping-video";

}  // namespace

void AddLoopingVideoScript(WebKitUserContentManager* manager) {
  WebKitUserScript* script =
      webkit_user_script_new_for_world(kSeekWhilePaused, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace tollaven
