// SPDX-License-Identifier: MIT
#pragma once

// `<video loop>` loops at its end, on every page and in every frame.
// Implemented:
//  - WebKitGTK's GStreamer player loops a video by segment seeks and starts
//    the next pass when the demuxer reports the end of its segment, which it
//    does when it has handed on its last frame, not when the screen shows it:
//    the restart comes early by whatever the queues, decoder and sinks hold
//    (half a second of a short clip, 4-5 s of a 10 s 1080p H.264 one), and a
//    WebM read over HTTP never plays again after the first segment seek. The
//    engine gives a video up to ordinary seeks, and so loops it at its real
//    end, once a seek is made while it is paused: a script in an isolated
//    world makes that seek (a microsecond on) for each looping video, when
//    it can first play, or once it plays if it already does (a pause, the
//    seek, play again: a few milliseconds), and again for each new source;
//  - the page's view of its video stays as it was: the `loop` attribute, no
//    `ended` event while it loops, the time reaching the end on every pass;
//    the script's own pause, seeking, seeked, play and playing events never
//    reach the page's listeners.
// Not yet: videos in a shadow root or outside the document (their events
// never reach the window) and Media Source videos (the engine loops those
// by segment seeks whatever was sought before) keep the engine's looping.

#include <webkit2/webkit2.h>

namespace tollaven {

// Adds the script to every page and frame the view's content manager serves.
void AddLoopingVideoScript(WebKitUserContentManager* manager);

}  // namespace tollaven
