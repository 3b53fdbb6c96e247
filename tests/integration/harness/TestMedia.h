// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>
#include <vector>

#include "harness/Process.h"

namespace tollaven::harness {

// Short media files made at test time with GStreamer (gst-launch-1.0), HLS
// streams with ffmpeg: a moving picture (15 frames a second, 160x120) and a
// tone, as long as asked.
enum class MediaKind {
  WebmWithSound,  // VP8 and Vorbis: WebKit's own GStreamer dependencies play it
  WebmVp9Opus,    // VP9 and Opus, as current encoders make WebM
  WavTone,        // PCM audio only
  Mp4H264Aac,     // H.264 and AAC, the index first so it plays without seeking
  HlsH264Aac,     // an HLS stream of H.264 and AAC in MPEG-TS segments of a second: MakeHlsStream
};

struct MediaFile {
  std::string bytes;
  std::string contentType;
};

// The GStreamer elements the kiosk's browser needs to play `kind` that this
// machine lacks (none for WebM and WAV beyond WebKit's own dependencies).
std::vector<std::string> MissingPlayers(MediaKind kind);
// The elements (for an HLS stream: the program, ffmpeg) making `kind` needs
// that this machine lacks.
std::vector<std::string> MissingMakers(MediaKind kind);

// Makes the file; throws std::runtime_error naming the cause when it cannot.
MediaFile MakeMedia(MediaKind kind, int seconds);

// The playlist's name in an HLS stream.
inline constexpr const char* kHlsPlaylist = "stream.m3u8";

// Makes an HLS stream (video on demand, segments of a second, the playlist
// naming them relative to itself): its files by name, kHlsPlaylist and the
// segments; throws as MakeMedia does.
std::map<std::string, MediaFile> MakeHlsStream(int seconds);

// For a kiosk that plays sound where no sound card or sound server may be
// (CI): every real audio output is put out of GStreamer's reach (their ranks
// lowered to none), so its automatic audio sink falls back to its silent
// sink, which still plays in real time; a developer's speakers stay quiet.
Environment SilentAudio();

}  // namespace tollaven::harness
