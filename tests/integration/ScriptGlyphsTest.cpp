// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/HttpServer.h"
#include "harness/KioskFolder.h"
#include "harness/Process.h"
#include "harness/Screenshot.h"
#include "harness/Text.h"
#include "harness/Waits.h"
#include "harness/XServer.h"

namespace tollaven::harness {
namespace {

using namespace std::chrono_literals;

// One character a cell, drawn black on white at 64 px in the page's default
// sans-serif font, each cell kCell pixels square from the screen's top left.
constexpr int kCell = 120;

struct Sample {
  const char* script;
  const char* lang;
  const char* text;
  const char* codePoint;  // hexadecimal, for fontconfig's charset test
  const char* package;    // what the kiosk's package recommends for it
  bool colour = false;    // drawn in colour, as emoji are
};

// Two unassigned code points first: no font has them, so both are drawn as
// the box a missing glyph gets.
const Sample kBoxes[] = {{"unassigned", "en", "\u0378", "378", ""}, {"unassigned", "en", "\u0379", "379", ""}};
const Sample kSamples[] = {
    {"Chinese (simplified)", "zh-CN", "汉", "6c49", "fonts-noto-cjk"},
    {"Chinese (traditional)", "zh-TW", "漢", "6f22", "fonts-noto-cjk"},
    {"Japanese", "ja", "あ", "3042", "fonts-noto-cjk"},
    {"Korean", "ko", "한", "d55c", "fonts-noto-cjk"},
    {"Devanagari", "hi", "क", "915", "fonts-lohit-deva"},
    {"Thai", "th", "ก", "e01", "fonts-tlwg-loma-ttf"},
    {"emoji", "en", "🍎", "1f34e", "fonts-noto-color-emoji", true},
};

std::string Page() {
  std::string cells;
  int column = 0;
  const auto add = [&](const Sample& sample) {
    cells += "<div lang=" + std::string(sample.lang) + " style='left:" + std::to_string(column++ * kCell) + "px'>" +
             sample.text + "</div>\n";
  };
  std::for_each(std::begin(kBoxes), std::end(kBoxes), add);
  std::for_each(std::begin(kSamples), std::end(kSamples), add);
  return "<!doctype html><html><head><style>body { margin: 0; background: #fff; color: #000; font: 64px sans-serif; }"
         "div { position: absolute; top: 0; width: " +
         std::to_string(kCell) + "px; height: " + std::to_string(kCell) + "px; line-height: " + std::to_string(kCell) +
         "px; text-align: center; overflow: hidden; }</style></head><body>\n" + cells +
         "<script>addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => "
         "fetch('/drawn'))));</script></body></html>";
}

bool SomeFontHas(const std::string& codePoint) {
  return !Run({"fc-list", ":charset=" + codePoint, "family"}).out.empty();
}

std::vector<Rgb> Cell(const Screenshot& shot, int column) {
  std::vector<Rgb> pixels;
  for (int y = 0; y < kCell; ++y) {
    for (int x = column * kCell; x < (column + 1) * kCell; ++x) pixels.push_back(shot.At(x, y));
  }
  return pixels;
}

int Far(int a, int b) { return std::abs(a - b) > 64; }

int PixelsApart(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
  int apart = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    apart += Far(a[i].red, b[i].red) || Far(a[i].green, b[i].green) || Far(a[i].blue, b[i].blue);
  }
  return apart;
}

int ColouredPixels(const std::vector<Rgb>& pixels) {
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](const Rgb& p) {
    return std::max({p.red, p.green, p.blue}) - std::min({p.red, p.green, p.blue}) > 80;
  }));
}

int DarkPixels(const std::vector<Rgb>& pixels) {
  return static_cast<int>(
      std::count_if(pixels.begin(), pixels.end(), [](const Rgb& p) { return p.red + p.green + p.blue < 384; }));
}

// Where the recommended fonts are installed, every script a multilingual
// screen shows is drawn with its own glyphs, not the box of a missing one,
// and emoji in colour.
TEST(ScriptGlyphs, EmojiAndTheScriptsOfAsiaAreDrawnWithRealGlyphs) {
  XServer x;
  HttpServer server;
  KioskFolder folder;
  server.Set("/page", {200, Page()});
  server.Set("/drawn", {200, "", "text/plain"});
  folder.WriteSite("page.txt", server.Url("/page") + "\n");
  const std::string log = folder.Path() + "/kiosk.log";
  Process kiosk(folder.Command({"page"}), folder.Env(x.Display()), log);
  ASSERT_TRUE(server.WaitFor("/drawn", kPatience)) << ReadText(log);
  const auto box = [&] { return Cell(Screenshot(x.Display()), 0); };
  ASSERT_TRUE(WaitUntil([&] { return DarkPixels(box()) > 20; }, 10s)) << "the missing glyph's box was never drawn";

  const Screenshot shot(x.Display());
  const std::vector<Rgb> missing = Cell(shot, 0);
  ASSERT_LT(PixelsApart(missing, Cell(shot, 1)), 10) << "two missing glyphs were drawn differently";
  std::string notInstalled;
  int column = 2;
  for (const Sample& sample : kSamples) {
    const std::vector<Rgb> drawn = Cell(shot, column++);
    if (!SomeFontHas(sample.codePoint)) {
      notInstalled += std::string(" ") + sample.package;
      continue;
    }
    EXPECT_GT(PixelsApart(drawn, missing), 200) << sample.script << " " << sample.text << " was drawn as a box";
    if (sample.colour) {
      EXPECT_GT(ColouredPixels(drawn), 200) << sample.script << " " << sample.text << " was not drawn in colour";
    }
  }
  kiosk.Signal(SIGTERM);
  EXPECT_EQ(kiosk.Wait(kPatience), 128 + SIGTERM) << ReadText(log);
  if (!notInstalled.empty()) GTEST_SKIP() << "no font for some scripts; install" << notInstalled;
}

}  // namespace
}  // namespace tollaven::harness
