// SPDX-License-Identifier: MIT
#include "harness/TestMedia.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "harness/Text.h"

namespace tollaven::harness {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFramesPerSecond = 15;
constexpr int kBuffersPerSecond = 10;

bool HasElement(const std::string& element) {
  try {
    return Run({"gst-inspect-1.0", "--exists", element}).status == 0;
  } catch (const std::system_error&) {
    return false;
  }
}

std::vector<std::string> Missing(const std::vector<std::string>& elements) {
  std::vector<std::string> missing;
  for (const std::string& element : elements) {
    if (!HasElement(element)) missing.push_back(element);
  }
  return missing;
}

std::string Video(int seconds, const std::string& encoder) {
  return "videotestsrc pattern=ball num-buffers=" + std::to_string(seconds * kFramesPerSecond) +
         " ! video/x-raw,width=160,height=120,framerate=" + std::to_string(kFramesPerSecond) + "/1 ! " + encoder +
         " ! mux. ";
}

// Opus takes 48 kHz only; the others keep CD's rate.
std::string Tone(int seconds, const std::string& rest, int rate = 44100) {
  return "audiotestsrc wave=sine freq=440 samplesperbuffer=" + std::to_string(rate / kBuffersPerSecond) +
         " num-buffers=" + std::to_string(seconds * kBuffersPerSecond) + " ! audio/x-raw,rate=" + std::to_string(rate) +
         ",channels=1 ! audioconvert ! " + rest;
}

}  // namespace

std::vector<std::string> MissingPlayers(MediaKind kind) {
  if (kind == MediaKind::Mp4H264Aac) return Missing({"avdec_h264", "avdec_aac"});
  return {};
}

std::vector<std::string> MissingMakers(MediaKind kind) {
  switch (kind) {
    case MediaKind::WebmWithSound:
      return Missing({"videotestsrc", "vp8enc", "vorbisenc", "webmmux"});
    case MediaKind::WebmVp9Opus:
      return Missing({"videotestsrc", "vp9enc", "opusenc", "webmmux"});
    case MediaKind::WavTone:
      return Missing({"audiotestsrc", "wavenc"});
    case MediaKind::Mp4H264Aac:
      return Missing({"videotestsrc", "x264enc", "avenc_aac", "mp4mux"});
  }
  return {};
}

MediaFile MakeMedia(MediaKind kind, int seconds) {
  std::string pattern = (fs::temp_directory_path() / "tollaven-media-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder for the test media");
  const std::string path = pattern + "/media";
  const std::string sink = "filesink location=" + path + " ";
  std::string pipeline;
  MediaFile file;
  switch (kind) {
    case MediaKind::WebmWithSound:
      pipeline =
          Video(seconds, "vp8enc deadline=1") + Tone(seconds, "vorbisenc ! mux. ") + "webmmux name=mux ! " + sink;
      file.contentType = "video/webm";
      break;
    case MediaKind::WebmVp9Opus:
      pipeline =
          Video(seconds, "vp9enc deadline=1") + Tone(seconds, "opusenc ! mux. ", 48000) + "webmmux name=mux ! " + sink;
      file.contentType = "video/webm";
      break;
    case MediaKind::WavTone:
      pipeline = Tone(seconds, "wavenc ! " + sink);
      file.contentType = "audio/wav";
      break;
    case MediaKind::Mp4H264Aac:
      pipeline = Video(seconds, "x264enc speed-preset=ultrafast") + Tone(seconds, "avenc_aac ! mux. ") +
                 "mp4mux faststart=true name=mux ! " + sink;
      file.contentType = "video/mp4";
      break;
  }
  std::vector<std::string> command{"gst-launch-1.0", "-q"};
  for (std::string word; const char c : pipeline + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      command.push_back(std::exchange(word, ""));
    }
  }
  RunResult made;
  try {
    made = Run(command, {}, 60s);
  } catch (const std::system_error& error) {
    fs::remove_all(pattern);
    throw std::runtime_error(std::string("cannot make the test media (gstreamer1.0-tools): ") + error.what());
  }
  file.bytes = ReadText(path);
  fs::remove_all(pattern);
  if (made.status != 0 || file.bytes.empty()) {
    throw std::runtime_error("gst-launch-1.0 could not make the test media: " + made.err);
  }
  return file;
}

Environment SilentAudio() {
  std::string ranks;
  for (const char* sink :
       {"pulsesink", "pipewiresink", "alsasink", "jackaudiosink", "oss4sink", "osssink", "openalsink"}) {
    ranks += std::string(ranks.empty() ? "" : ",") + sink + ":NONE";
  }
  return {{"GST_PLUGIN_FEATURE_RANK", ranks}};
}

}  // namespace tollaven::harness
