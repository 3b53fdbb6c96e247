// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/LoopingVideo.h"

#include "platform/gtk/engine/KioskScriptWorld.h"

namespace tollaven {
namespace {

// For each looping video with a plain source, once per load: the seek while
// paused, and a check each second. The engine starts a video that plays by
// itself in the same step that finds it can play, before any event reaches a
// script, so a looping `autoplay` video is held (pause() before it plays
// fires no event) and played once the seek is done, as it would have been.
// A video that already plays (play() called early, `loop` set later) is
// paused, sought and played again once it has played half a second: the
// engine's own first seek, made as playback starts, then is done; a seek
// beside it was seen to leave the page process waiting for good. The
// engine can leave a looping video paused for buffering after a seek, its
// own at each wrap included, when the buffer fills again before the pause
// is done (seen under load: the time stands, what comes next is buffered,
// nothing resumes it); a video that plays, has the next half second and
// stands still for two checks is paused and played again.
// The listeners sit on the window in the capture phase and are added before
// any script of the page's, so they see a video's events first and can keep
// the script's own from every listener of the page's.
constexpr const char* kLoopingVideo = R"(
(() => {
  const sought = new WeakSet();
  const hidden = new WeakMap();
  const resumed = new WeakSet();
  const watched = new Map();
  let watchdog = 0;
  const own = ['pause', 'seeking', 'seeked', 'play', 'playing'];
  const keepFromPage = (v, types) => hidden.set(v, new Set(types));
  const plainSource = v => !v.srcObject && !v.currentSrc.startsWith('blob:');
  function bufferedAhead(v) {
    const t = v.currentTime, wanted = Math.min(t + 0.5, v.duration - 0.1);
    for (let i = 0; i < v.buffered.length; i++) {
      if (v.buffered.start(i) <= t && v.buffered.end(i) >= wanted) return true;
    }
    return false;
  }
  function check() {
    for (const [v, seen] of watched) {
      if (!v.isConnected || !v.loop) {
        watched.delete(v);
        continue;
      }
      const standing = !v.paused && !v.seeking && v.currentTime === seen.time && bufferedAhead(v);
      seen.time = v.currentTime;
      seen.checks = standing ? seen.checks + 1 : 0;
      if (seen.checks < 2) continue;
      seen.checks = 0;
      keepFromPage(v, ['pause', 'play']);
      v.pause();
      v.play().catch(() => {});
    }
    if (!watched.size) {
      clearInterval(watchdog);
      watchdog = 0;
    }
  }
  function playedFor(v) {
    let seconds = 0;
    for (let i = 0; i < v.played.length; i++) seconds += v.played.end(i) - v.played.start(i);
    return seconds;
  }
  function seekOnce(event) {
    const v = event.target;
    if (!(v instanceof HTMLVideoElement) || !v.loop || sought.has(v)) return;
    if (v.readyState < v.HAVE_METADATA || v.seeking || v.ended || !plainSource(v)) return;
    const playing = !v.paused;
    if (playing && playedFor(v) < 0.5) return;
    sought.add(v);
    watched.set(v, {time: -1, checks: 0});
    if (!watchdog) watchdog = setInterval(check, 1000);
    keepFromPage(v, playing ? own : ['seeking', 'seeked']);
    if (playing) {
      resumed.add(v);
      v.pause();
    }
    v.currentTime += 1e-6;
  }
  addEventListener('loadstart', event => {
    const v = event.target;
    sought.delete(v);
    hidden.delete(v);
    resumed.delete(v);
    if (v instanceof HTMLVideoElement && v.loop && v.autoplay && v.paused && plainSource(v)) {
      v.pause();
      resumed.add(v);
    }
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

}  // namespace

void AddLoopingVideoScript(WebKitUserContentManager* manager) {
  WebKitUserScript* script = webkit_user_script_new_for_world(kLoopingVideo, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                              kKioskScriptWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace tollaven
