// SPDX-License-Identifier: MIT
#include "platform/Application.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/DisplayModeControl.h"
#include "platform/BackendChoice.h"
#include "platform/KioskParts.h"
#include "platform/SessionProbe.h"
#include "platform/gtk/engine/PageSandbox.h"
#include "platform/gtk/engine/WebKitEngineSettings.h"
#include "platform/gtk/shell/DisplayNews.h"
#include "platform/gtk/shell/GtkMessageBox.h"
#include "platform/gtk/shell/ScreenScale.h"
#include "platform/posix/OwnStandardError.h"
#include "platform/posix/PosixProcessRuntime.h"
#include "platform/posix/PosixSiteFiles.h"
#include "platform/posix/RestoreGuard.h"
#include "platform/wayland/CompositorConnection.h"
#include "platform/x11/AnnouncedAccessibilityBus.h"
#include "startup/ExitStatus.h"
#include "startup/InformationOptions.h"
#include "window/PageSettings.h"

namespace tollaven {
namespace {

// Long enough for a killed kiosk's watcher to put its mode back on a busy
// machine; a supervisor restarts a kiosk that gave up.
constexpr std::chrono::seconds kRestorePatience{5};

// One kiosk per display: the exit status when this one must not run.
std::optional<int> RefusedClaim(DisplayClaim& claim, const std::string& displayName, ProcessRuntime& runtime) {
  const char* reason = nullptr;
  switch (claim.Claim(kRestorePatience)) {
    case DisplayClaim::Outcome::Claimed:
      return std::nullopt;
    case DisplayClaim::Outcome::AnotherKiosk:
      reason = "another kiosk is running on display";
      break;
    case DisplayClaim::Outcome::RestorePending:
      reason = "an earlier kiosk is still putting back the mode of display";
      break;
  }
  runtime.Report(std::string(reason) + " " + displayName);
  return exit_status::kDisplayTaken;
}

}  // namespace

int RunApplication(int argc, const char* const* argv) {
  if (const auto text = InformationText(argc, argv)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  // Before GTK and WebKit start: WebKit reads its compositing switch then.
  PrepareEngine([] { return AnnouncedAccessibilityBus(std::getenv("DISPLAY")); });
  // Before any library has a chance to write, and before any thread.
  SetLibraryMessagesAside();
  // Answered while GTK starts.
  StartSandboxCheck();
  // The compositor is asked for its globals on GDK's connection, once GTK
  // has started; here only whether it takes a connection.
  const bool wayland = SessionWindowSystem(ProcessEnvironment, CompositorTakesConnection) == WindowSystem::Wayland;
  // GTK's command-line options are not taken, so every argument reaches
  // start-up as it was given.
  gdk_set_allowed_backends(wayland ? "wayland" : "x11");
  PosixProcessRuntime runtime(argc, argv);
  if (!gtk_init_check(nullptr, nullptr)) {
    // The usage box cannot be shown either; at a text console its text is
    // the help there is.
    if (runtime.CommandLine().empty()) WriteOwnStandardError(UsageOnConsole());
    const char* name = g_getenv("DISPLAY");
    runtime.Report(wayland ? std::string("cannot connect to the Wayland compositor (is WAYLAND_DISPLAY right?)")
                   : name != nullptr && *name != '\0' ? std::string("cannot open the X display ") + name
                                                      : std::string("cannot open the X display (DISPLAY is not set)"));
    return 1;
  }
  KeepPageScaleSingle();
  const Backend& backend = ChooseBackend(ProcessEnvironment, RealSessionProbe());
  const KioskParts parts = KioskPartsFor(backend);
  const auto [claim, displayName] = parts.claim();
  // The usage message alone touches no display, and shows no page.
  if (!runtime.CommandLine().empty()) {
    if (const auto refusal = SandboxRefusal()) {
      runtime.Report(*refusal);
      return exit_status::kNoSandbox;
    }
    if (const auto refused = RefusedClaim(*claim, displayName, runtime)) return *refused;
  }
  PosixSiteFiles files;
  GtkMessageBox messageBox;
  // The watcher restores over the same backend, told rather than guessed again.
  RestoreGuard guard(RestoreGuard::ProgramBeside(), claim.get(), RestoreGuard::ReportOnStandardError,
                     BackendArgument(backend));
  DisplayModeControl* control = nullptr;
  // The watcher puts back what every way out puts back: the recorded mode.
  ChangeHooks hooks;
  hooks.beforeFirstChange = [&guard, &control] {
    try {
      guard.Arm(control->OriginalRequest());
    } catch (const std::exception&) {
      // No recorded mode to put back yet.
    }
  };
  hooks.noSuchMode = [&control](const ScreenMode& asked, const ScreenMode& inForce) {
    control->NoSuchMode(asked, inForce);
  };
  // So that the page process the engine starts next is told the new screen.
  hooks.beforeEachChange = DisplayNewsExpected;
  const std::unique_ptr<DisplaySettings> settings = backend.displayModes(std::move(hooks));
  // A Wayland driver has taken the connection the backend's sign was read on.
  ForgetKeptCompositorConnection();
  DisplayModeControl display(*settings, [&runtime](const std::string& line) { runtime.Report(line); });
  control = &display;
  std::vector<std::string> complaints;
  const PageSettings pageSettings = PageSettingsFrom(ProcessEnvironment, complaints);
  for (const std::string& complaint : complaints) runtime.Report(complaint);
  GtkKioskWindow window(
      KioskServices{runtime, files, messageBox, display, TOLLAVEN_APP_TITLE, pageSettings.frameErrors}, parts.window,
      parts.keepAwake, pageSettings);
  window.Run();
  return 0;
}

}  // namespace tollaven
