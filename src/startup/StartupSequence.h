#pragma once

#include <string>

#include "display/DisplayModeControl.h"
#include "startup/MessageBox.h"
#include "startup/ProcessRuntime.h"
#include "startup/SiteFiles.h"
#include "startup/WindowOperations.h"

namespace tollaven {

inline constexpr const char* kUsageMessage = "Tollaven 2.0\r\n\r\nUsage:  sitefile.txt -resolution XresxYresxBitsxFreq";

struct StartupContext {
  ProcessRuntime& runtime;
  SiteFiles& files;
  MessageBox& messageBox;
  DisplayModeControl& display;
  WindowOperations& window;
  bool& isUrl;
  std::string appTitle;
};

// Runs once, before the window is first shown: works out what to show,
// records the display mode, applies the requested one, navigates and
// maximizes. May end the process (usage, no target).
void RunStartup(StartupContext& context);

}  // namespace tollaven
