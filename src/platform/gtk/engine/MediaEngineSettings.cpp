// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/MediaEngineSettings.h"

#include <cstdlib>

#include "platform/BackendChoice.h"

namespace tollaven {

std::vector<std::pair<std::string, std::string>> MediaEnvironmentFor(const EnvironmentLookup& environment) {
  std::vector<std::pair<std::string, std::string>> variables;
  if (!environment("WEBKIT_GST_ENABLE_HLS_SUPPORT")) variables.emplace_back("WEBKIT_GST_ENABLE_HLS_SUPPORT", "1");
  return variables;
}

void PrepareMediaEngine() {
  const EnvironmentLookup environment = [](const std::string& name) { return ProcessEnvironment(name.c_str()); };
  for (const auto& [name, value] : MediaEnvironmentFor(environment)) ::setenv(name.c_str(), value.c_str(), 0);
}

}  // namespace tollaven
