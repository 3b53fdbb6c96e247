// SPDX-License-Identifier: MIT
// Every file and folder of the tree that the developer documents name still
// exists: files move (a folder split by job, a driver renamed) and a page
// that names the old place sends a newcomer nowhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kRoot = TOLLAVEN_SOURCE_DIR;

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "a/B.{h,cpp}" names a/B.h and a/B.cpp.
std::vector<std::string> Expanded(const std::string& name) {
  const auto open = name.find('{');
  const auto close = name.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return {name};
  std::vector<std::string> names;
  std::stringstream choices(name.substr(open + 1, close - open - 1));
  for (std::string choice; std::getline(choices, choice, ',');) {
    names.push_back(name.substr(0, open) + choice + name.substr(close + 1));
  }
  return names;
}

bool Exists(const std::filesystem::path& path) {
  return std::filesystem::exists(path) || std::filesystem::exists(path.string() + ".h") ||
         std::filesystem::exists(path.string() + ".cpp");
}

// A path from the top of the tree (`src/display/`, tests/package/lint), or,
// in backticks, one below src/ or src/platform/ as the pages name a file by
// its subsystem's or backend's folder (`window/EscapeExit`,
// `x11/XRandrDriver`, `gtk/keys/`): the ones that name nothing. Other
// relative names (`sites/news.txt`, `build/tollaven`) are examples or made
// by a build.
std::set<std::string> NamedNowhere(const std::string& text) {
  static const std::regex fromTop(
      R"((?:^|[\s`(\[])((?:\.ci|src|tests|scripts|bench|contrib|doc|debian|cmake|protocols)/[A-Za-z0-9_./@{},+-]*))");
  static const std::regex belowSrc(
      R"(`((?:startup|display|window|platform|posix|x11|wayland|kde|gnome|gtk)/[A-Za-z0-9_./{},-]*)`)");
  std::set<std::string> missing;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), fromTop); it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[1];
    while (!name.empty() && (name.back() == '.' || name.back() == ',')) name.pop_back();
    for (const std::string& each : Expanded(name)) {
      if (!Exists(kRoot / each)) missing.insert(each);
    }
  }
  for (auto it = std::sregex_iterator(text.begin(), text.end(), belowSrc); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    for (const std::string& each : Expanded(name)) {
      if (!Exists(kRoot / "src" / each) && !Exists(kRoot / "src/platform" / each)) {
        missing.insert(each);
      }
    }
  }
  return missing;
}

TEST(DocumentedPathsTest, EveryPathTheDeveloperPagesNameExists) {
  for (const char* page : {"README.md", "doc/ARCHITECTURE.md", "tests/README.md", "bench/README.md"}) {
    const std::string text = Contents(kRoot / page);
    ASSERT_FALSE(text.empty()) << page;
    for (const std::string& name : NamedNowhere(text)) {
      ADD_FAILURE() << page << " names " << name << ", which is not in the tree";
    }
  }
}

TEST(DocumentedPathsTest, ANameThatMovedIsFound) {
  const std::set<std::string> missing =
      NamedNowhere("see `gtk/WebKitBrowserView` and src/platform/gtk/engine/WebKitEngineSettings.{h,cc}, "
                   "`window/EscapeExit` and tests/unit/fakes/.");
  EXPECT_EQ(missing, (std::set<std::string>{"gtk/WebKitBrowserView", "src/platform/gtk/engine/WebKitEngineSettings.cc"}));
}

}  // namespace
