// SPDX-License-Identifier: MIT
#include "platform/gtk/shell/ScreenScale.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>

namespace tollaven {
namespace {

constexpr double kUnscaledDpi = 96.0;
// GTK keeps its font resolution in 1024ths of a dpi.
constexpr double kDpiUnit = 1024.0;

}  // namespace

std::optional<double> UnscaledFontDpi(int windowScale, bool dpiScaleSet, double fontDpi) {
  if (windowScale < 2 || dpiScaleSet) return std::nullopt;
  // Half a dpi of slack for a resolution written as 191.5.
  if (fontDpi + 0.5 < kUnscaledDpi * windowScale) return std::nullopt;
  return fontDpi / windowScale;
}

void KeepPageScaleSingle() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GtkSettings* settings = gtk_settings_get_default();
  gint dpi = -1;  // -1: GTK's default, 96
  g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
  if (dpi <= 0) return;
  const char* dpiScale = std::getenv("GDK_DPI_SCALE");
  const auto unscaled =
      UnscaledFontDpi(gdk_monitor_get_scale_factor(monitor), dpiScale != nullptr && *dpiScale != '\0', dpi / kDpiUnit);
  if (unscaled) g_object_set(settings, "gtk-xft-dpi", static_cast<gint>(std::lround(*unscaled * kDpiUnit)), nullptr);
}

}  // namespace tollaven
