// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tollaven::harness {

// A program folder of its own for one test: a copy of the tollaven binary
// and its library with a sites/ folder beside them, removed on destruction. The program finds
// its sites beside the binary it really runs from, so each test gets a copy.
class KioskFolder {
 public:
  KioskFolder();
  ~KioskFolder();
  KioskFolder(const KioskFolder&) = delete;
  KioskFolder& operator=(const KioskFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string Binary() const { return path_ + "/tollaven"; }
  std::string SitePath(const std::string& fileName) const { return path_ + "/sites/" + fileName; }
  // Writes sites/<fileName> with exactly `content`; returns its path.
  std::string WriteSite(const std::string& fileName, const std::string& content) const;
  // Writes any file below the folder; returns its path.
  std::string WriteFile(const std::string& relativePath, const std::string& content) const;
  // Variables for a kiosk run on the X display `display`: its own HOME and
  // XDG folders inside this folder, so parallel runs share no browser cache
  // or data, and no Wayland compositor.
  std::vector<std::pair<std::string, std::string>> Env(const std::string& display) const;
  // The same folders for a run on a Wayland compositor, whose client
  // variables are `compositor`, with no X display; `extra` added last, each
  // variable replacing one of the same name.
  std::vector<std::pair<std::string, std::string>> WaylandEnv(
      const std::vector<std::pair<std::string, std::string>>& compositor,
      const std::vector<std::pair<std::string, std::string>>& extra = {}) const;
  // The binary followed by the arguments, as a command for Process or Run.
  std::vector<std::string> Command(const std::vector<std::string>& arguments) const;
  // The same for a command line typed with blanks, split as a shell would.
  std::vector<std::string> CommandLine(const std::string& commandLine) const;

 private:
  std::string path_;
};

}  // namespace tollaven::harness
