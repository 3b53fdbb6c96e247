// SPDX-License-Identifier: MIT
/* Wayland-side timings for the benchmark, on CLOCK_MONOTONIC (Python's
 * time.monotonic), so they line up with the runner's own timestamps.
 *
 *   wprobe watch W H TIMEOUT_MS           prints "ready", then the time at
 *                                         which an output reports W x H as
 *                                         its current mode
 *   wprobe escape W H TIMEOUT_MS CMD...   runs CMD (a key press: wtype, or
 *                                         xdotool on a nested compositor's
 *                                         host) and prints the milliseconds
 *                                         from just before it until an
 *                                         output reports W x H
 *
 * What every client sees: wl_output's current mode, on a connection made
 * (and every output bound) before the clock starts; outputs the compositor
 * announces later are bound and watched too. */
#include <errno.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <wayland-client.h>

extern char** environ;

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int wantedWidth, wantedHeight;
static int watching;  /* 0 until the starting state has been read */
static double seenAt; /* when the wanted mode was reported; 0 until then */

static void OnMode(void* data, struct wl_output* output, uint32_t flags, int32_t width, int32_t height,
                   int32_t refresh) {
  (void)data, (void)output, (void)refresh;
  if (watching && seenAt == 0 && (flags & WL_OUTPUT_MODE_CURRENT) && width == wantedWidth && height == wantedHeight) {
    seenAt = Now();
  }
}
static void OnGeometry(void* data, struct wl_output* output, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t subpixel, const char* make, const char* model, int32_t transform) {
  (void)data, (void)output, (void)x, (void)y, (void)width, (void)height, (void)subpixel, (void)make, (void)model,
      (void)transform;
}
static void OnDone(void* data, struct wl_output* output) { (void)data, (void)output; }
static void OnScale(void* data, struct wl_output* output, int32_t factor) { (void)data, (void)output, (void)factor; }
static void OnText(void* data, struct wl_output* output, const char* text) { (void)data, (void)output, (void)text; }
static const struct wl_output_listener outputListener = {OnGeometry, OnMode, OnDone, OnScale, OnText, OnText};

static void OnGlobal(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  (void)data;
  if (strcmp(interface, wl_output_interface.name) != 0) return;
  struct wl_output* output = wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2);
  wl_output_add_listener(output, &outputListener, NULL);
}
static void OnGlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registryListener = {OnGlobal, OnGlobalRemove};

/* Dispatches until the wanted mode is seen; returns its time, or a negative number. */
static double WaitForMode(struct wl_display* display, double deadline) {
  while (seenAt == 0) {
    if (wl_display_dispatch_pending(display) < 0) return -1;
    if (seenAt != 0) break;
    wl_display_flush(display);
    const double left = deadline - Now();
    if (left <= 0) return -1;
    struct pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
    if (poll(&fd, 1, (int)(left * 1000) + 1) > 0 && wl_display_dispatch(display) < 0) return -1;
  }
  return seenAt;
}

int main(int argc, char** argv) {
  const int watch = argc == 5 && strcmp(argv[1], "watch") == 0;
  const int escape = argc >= 6 && strcmp(argv[1], "escape") == 0;
  if (!watch && !escape) {
    fprintf(stderr, "usage: wprobe watch W H TIMEOUT_MS | wprobe escape W H TIMEOUT_MS COMMAND...\n");
    return 2;
  }
  wantedWidth = atoi(argv[2]);
  wantedHeight = atoi(argv[3]);
  const double timeout = atof(argv[4]) / 1000.0;
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) {
    fprintf(stderr, "wprobe: no Wayland compositor\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, NULL);
  /* The globals, then what each output says of itself. */
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) return 1;
  watching = 1;

  if (watch) {
    printf("ready\n");
    fflush(stdout);
    const double at = WaitForMode(display, Now() + timeout);
    if (at < 0) return 3;
    printf("%.6f\n", at);
    return 0;
  }

  pid_t child = 0;
  const double pressed = Now();
  const int spawned = posix_spawnp(&child, argv[5], NULL, NULL, argv + 5, environ);
  if (spawned != 0) {
    fprintf(stderr, "wprobe: cannot run %s: %s\n", argv[5], strerror(spawned));
    return 1;
  }
  const double at = WaitForMode(display, pressed + timeout);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (at < 0) return 3;
  printf("%.3f\n", (at - pressed) * 1000.0);
  return 0;
}
