// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/WebKitEngineSettings.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/gtk/engine/MediaEngineSettings.h"

namespace tollaven {
namespace {

// Chooses, before GTK and WebKit start, whether the engine composites with the GPU, and sets
// environment variables to match that choice and the buses within reach. PrepareEngine feeds the
// cached Decision() into EnvironmentFor and sets what comes back; ApplyEngineSettings puts the
// same decision on a settings object. The choosing functions get the environment, path checks and
// device list as arguments, while Environment, CanOpen, Exists and QueryEglDevices supply the real
// machine's answers.
constexpr const char* kSoftwareDevice = "EGL_MESA_device_software";
constexpr const char* kNoBus = "disabled:";

// Compares whole words, because one extension's name can begin another's: a substring search for
// EGL_EXT_device_drm would also match EGL_EXT_device_drm_render_node.
bool HasToken(const std::string& list, const std::string& token) {
  std::istringstream words(list);
  std::string word;
  while (words >> word) {
    if (word == token) return true;
  }
  return false;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char outside ASCII can have.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Mesa reads LIBGL_ALWAYS_SOFTWARE as a boolean: 1, true, yes.
bool MesaTrue(const std::optional<std::string>& value) {
  if (!value) return false;
  const std::string text = Lower(*value);
  return text == "1" || text == "true" || text == "yes" || text == "y";
}

// WebKit takes its switches as set for any value but "0".
bool WebKitSwitchSet(const std::optional<std::string>& value) { return value && *value != "0"; }

bool OperatorChose(const EnvironmentLookup& environment) {
  return WebKitSwitchSet(environment("WEBKIT_FORCE_COMPOSITING_MODE")) ||
         WebKitSwitchSet(environment("WEBKIT_DISABLE_COMPOSITING_MODE"));
}

// Empty counts as unset, so an empty XDG_RUNTIME_DIR never leads to a probe of "/bus" at the file
// system's root.
bool Set(const std::optional<std::string>& value) { return value && !value->empty(); }

// A session bus named in the environment or at its standard place; GLib and
// libdbus look nowhere else before they autolaunch one.
bool SessionBusReachable(const EnvironmentLookup& environment, const PathExists& exists) {
  if (Set(environment("DBUS_SESSION_BUS_ADDRESS"))) return true;
  const auto runtime = environment("XDG_RUNTIME_DIR");
  return Set(runtime) && exists(*runtime + "/bus");
}

struct DlCloser {
  void operator()(void* library) const { dlclose(library); }
};

// Returns a copy, since a later setenv may invalidate the pointer getenv gave.
std::optional<std::string> Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool CanOpen(const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; }

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

Renderer ClassifyRenderer(const std::optional<std::vector<EglDevice>>& devices, const EnvironmentLookup& environment,
                          const NodeUsable& usable) {
  // The variables come before the device list because they force software rendering even on a
  // machine with a working GPU.
  if (MesaTrue(environment("LIBGL_ALWAYS_SOFTWARE"))) return Renderer::Software;
  if (const auto driver = environment("GALLIUM_DRIVER")) {
    const std::string name = Lower(*driver);
    if (name == "llvmpipe" || name == "softpipe" || name == "swr") return Renderer::Software;
  }
  // An unreadable list gives Unknown, which keeps WebKit's default; a list that was read but is
  // empty falls through the loop to Software.
  if (!devices) return Renderer::Unknown;
  for (const EglDevice& device : *devices) {
    if (HasToken(device.extensions, kSoftwareDevice)) continue;
    // A device that names no render node has nothing to test and counts as hardware. A software
    // device plus a GPU whose node cannot be opened gives Software.
    if (!device.renderNode.empty() && !usable(device.renderNode)) continue;
    return Renderer::Hardware;
  }
  return Renderer::Software;
}

std::optional<WebKitHardwareAccelerationPolicy> AccelerationPolicyFor(Renderer renderer,
                                                                      const EnvironmentLookup& environment) {
  if (OperatorChose(environment)) return std::nullopt;
  if (renderer == Renderer::Software) return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> EnvironmentFor(
    const std::optional<WebKitHardwareAccelerationPolicy>& policy, const EnvironmentLookup& environment,
    const PathExists& exists, const AnnouncedBus& announced) {
  // With policy NEVER, no bus of any kind and only GDK_RENDERING already set, the result is
  // WEBKIT_DISABLE_COMPOSITING_MODE=1, NO_AT_BRIDGE=1 and DBUS_SESSION_BUS_ADDRESS=disabled:.
  std::vector<std::pair<std::string, std::string>> wanted;
  if (policy == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) {
    wanted = {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}, {"GDK_RENDERING", "image"}};
  }
  const bool sessionBus = SessionBusReachable(environment, exists);
  if (!sessionBus && !Set(environment("AT_SPI_BUS_ADDRESS"))) {
    // The display is asked only inside this branch, so a reachable session bus or a named
    // accessibility bus spares the call.
    if (const auto address = announced(); address && !address->empty()) {
      wanted.emplace_back("AT_SPI_BUS_ADDRESS", *address);
    } else {
      wanted.emplace_back("NO_AT_BRIDGE", "1");
    }
  }
  // An address no library can connect to, so none autolaunches a bus (with
  // dbus-x11 installed: dbus-launch, a session bus and an accessibility bus
  // beside it, all outliving the kiosk and even the X server).
  if (!sessionBus) wanted.emplace_back("DBUS_SESSION_BUS_ADDRESS", kNoBus);
  std::vector<std::pair<std::string, std::string>> variables;
  for (auto& [name, value] : wanted) {
    if (!environment(name)) variables.emplace_back(std::move(name), std::move(value));
  }
  return variables;
}

// Gives nullopt when a step of the enumeration fails, and an empty vector when EGL reports no
// devices; ClassifyRenderer treats the two differently. Strings are copied into EglDevice because
// the library reference is dropped on return.
std::optional<std::vector<EglDevice>> QueryEglDevices() {
  // WebKit links libEGL, so this only takes another reference to it.
  const std::unique_ptr<void, DlCloser> egl(dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL));
  if (!egl) return std::nullopt;
  const auto getProcAddress = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(egl.get(), "eglGetProcAddress"));
  const auto queryString = reinterpret_cast<PFNEGLQUERYSTRINGPROC>(dlsym(egl.get(), "eglQueryString"));
  if (getProcAddress == nullptr || queryString == nullptr) return std::nullopt;
  const char* clientExtensions = queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // The extension is checked first because eglGetProcAddress may return a non-null pointer even
  // for a function the implementation does not support.
  if (clientExtensions == nullptr || !HasToken(clientExtensions, "EGL_EXT_device_enumeration")) return std::nullopt;
  const auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(getProcAddress("eglQueryDevicesEXT"));
  const auto queryDeviceString =
      reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(getProcAddress("eglQueryDeviceStringEXT"));
  if (queryDevices == nullptr || queryDeviceString == nullptr) return std::nullopt;

  EGLint count = 0;
  // With no array, the call only reports how many devices there are; the second call fills the
  // handles.
  if (queryDevices(0, nullptr, &count) != EGL_TRUE || count < 0) return std::nullopt;
  std::vector<EGLDeviceEXT> handles(static_cast<std::size_t>(count));
  if (count > 0 && queryDevices(count, handles.data(), &count) != EGL_TRUE) return std::nullopt;
  // The second call rewrites count, so if 3 were announced and 2 delivered, the unused null handle
  // is dropped here.
  handles.resize(static_cast<std::size_t>(count));

  std::vector<EglDevice> devices;
  for (EGLDeviceEXT handle : handles) {
    EglDevice device;
    if (const char* extensions = queryDeviceString(handle, EGL_EXTENSIONS)) device.extensions = extensions;
    // The node is asked for only where the device lists the extension, since EGL treats the query
    // as an error otherwise.
    if (HasToken(device.extensions, "EGL_EXT_device_drm_render_node")) {
      if (const char* node = queryDeviceString(handle, EGL_DRM_RENDER_NODE_FILE_EXT)) device.renderNode = node;
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

namespace {

// Decided once, before PrepareEngine sets WebKit's switch itself.
std::optional<WebKitHardwareAccelerationPolicy> Decision() {
  // The static keeps the first answer. Computed again after PrepareEngine, it would take the
  // kiosk's own WEBKIT_DISABLE_COMPOSITING_MODE=1 for the operator's choice, and
  // ApplyEngineSettings would no longer set NEVER.
  static const std::optional<WebKitHardwareAccelerationPolicy> decision =
      []() -> std::optional<WebKitHardwareAccelerationPolicy> {
    // The operator's own switch needs no look at the devices.
    if (OperatorChose(Environment)) return std::nullopt;
    return AccelerationPolicyFor(ClassifyRenderer(QueryEglDevices(), Environment, CanOpen), Environment);
  }();
  return decision;
}

}  // namespace

void PrepareEngine(const AnnouncedBus& announced) {
  // The whole list is built before the first setenv, so no lookup sees a variable set by this
  // loop.
  for (const auto& [name, value] : EnvironmentFor(Decision(), Environment, Exists, announced)) {
    ::setenv(name.c_str(), value.c_str(), 0);
  }
  PrepareMediaEngine();
}

void ApplyEngineSettings(WebKitSettings* settings) {
  // Without a policy the settings object is left untouched.
  if (const auto policy = Decision()) webkit_settings_set_hardware_acceleration_policy(settings, *policy);
}

}  // namespace tollaven
