// SPDX-License-Identifier: MIT
#include "platform/gtk/engine/PageSandbox.h"

#include <fcntl.h>
#include <gdk/gdkwayland.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tollaven {
namespace {

// Where the engine runs its sandbox's helpers from (fixed when it was built).
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDBusProxy = "/usr/bin/xdg-dbus-proxy";
constexpr const char* kTurnedOff = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

struct Check {
  bool started = false;
  pid_t pid = -1;
  int errors = -1;         // bwrap's standard error
  std::string notStarted;  // why bwrap could not be run at all
  bool answered = false;
  std::optional<std::string> refusal;
};

Check& TheCheck() {
  static Check check;
  return check;
}

std::string Refusal(const std::string& cause) {
  return std::string("the browser's sandbox cannot start here (") + cause + "); set " + kTurnedOff +
         "=1 to show pages unconfined";
}

std::string FirstLine(int descriptor) {
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

}  // namespace

// As the engine reads it: set to anything but "0", the empty text included.
bool SandboxTurnedOff(const EnvironmentValue& environment) {
  const auto off = environment(kTurnedOff);
  return off && *off != "0";
}

std::optional<std::string> ReadableFolderFor(const std::string& uri) {
  // A file address's query and fragment name no part of the file.
  const std::string address = uri.substr(0, uri.find_first_of("?#"));
  gchar* host = nullptr;
  gchar* path = g_filename_from_uri(address.c_str(), &host, nullptr);
  const bool local = path != nullptr && (host == nullptr || *host == '\0' || g_strcmp0(host, "localhost") == 0);
  std::optional<std::string> folder;
  if (local) {
    gchar* parent = g_path_get_dirname(path);
    folder = g_strcmp0(parent, "/") == 0 ? std::string(path) : std::string(parent);
    g_free(parent);
  }
  g_free(host);
  g_free(path);
  return folder;
}

void StartSandboxCheck() {
  Check& check = TheCheck();
  if (check.started) return;
  check.started = true;
  if (SandboxTurnedOff(ProcessEnvironment)) return;
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    check.notStarted = std::string("no pipe: ") + std::strerror(errno);
    return;
  }
  // The namespaces the engine makes for a page process, as its own check asks.
  const char* arguments[] = {kBubblewrap,     "--ro-bind",         "/",    "/",    "--proc", "/proc", "--dev", "/dev",
                             "--unshare-all", "--die-with-parent", "true", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  const int spawned =
      posix_spawn(&check.pid, kBubblewrap, &actions, nullptr, const_cast<char* const*>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) {
    ::close(ends[0]);
    check.pid = -1;
    check.notStarted = std::string("cannot run ") + kBubblewrap + ": " + std::strerror(spawned);
    return;
  }
  check.errors = ends[0];
}

std::optional<std::string> SandboxRefusal() {
  StartSandboxCheck();
  Check& check = TheCheck();
  if (check.answered) return check.refusal;
  check.answered = true;
  if (!check.notStarted.empty()) {
    check.refusal = Refusal(check.notStarted);
  } else if (check.pid > 0) {
    const std::string said = FirstLine(check.errors);
    ::close(check.errors);
    int waitStatus = 0;
    pid_t reaped = 0;
    do {
      reaped = ::waitpid(check.pid, &waitStatus, 0);
    } while (reaped < 0 && errno == EINTR);
    const int status = reaped == check.pid ? StatusOf(waitStatus) : -1;
    if (status != 0) {
      check.refusal =
          Refusal(!said.empty() ? said : std::string(kBubblewrap) + " ended with status " + std::to_string(status));
    } else if (::access(kDBusProxy, X_OK) != 0) {
      // The engine runs its D-Bus filter for the page processes through it.
      check.refusal = Refusal(std::string("cannot run ") + kDBusProxy + ": " + std::strerror(errno));
    }
  }
  return check.refusal;
}

void ConfinePages(WebKitWebContext* context, const std::optional<std::string>& folder) {
  if (SandboxTurnedOff(ProcessEnvironment) || SandboxRefusal()) return;
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  // The engine gives the page processes the compositor's socket by its name
  // in XDG_RUNTIME_DIR, but not one WAYLAND_DISPLAY names by its path, as
  // libwayland also allows; without it the page process cannot start.
  const auto display = ProcessEnvironment("WAYLAND_DISPLAY");
  if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()) && display && display->starts_with('/') &&
      g_file_test(display->c_str(), G_FILE_TEST_EXISTS)) {
    webkit_web_context_add_path_to_sandbox(context, display->c_str(), FALSE);
  }
  // The engine warns of a path that is not there; the page's load then fails as it would anyway.
  if (folder && g_file_test(folder->c_str(), G_FILE_TEST_EXISTS)) {
    webkit_web_context_add_path_to_sandbox(context, folder->c_str(), TRUE);
  }
}

}  // namespace tollaven
