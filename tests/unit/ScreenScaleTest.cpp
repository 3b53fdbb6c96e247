// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>

#include "platform/gtk/shell/ScreenScale.h"

namespace tollaven {
namespace {

TEST(ScreenScale, AFontResolutionThatHoldsTheWindowScaleIsDividedByIt) {
  const struct {
    const char* name;
    int windowScale;
    bool dpiScaleSet;
    double fontDpi;
    std::optional<double> unscaled;
  } cases[] = {
      {"4K: GDK_SCALE=2 and Xft.dpi 192", 2, false, 192, 96},
      {"GDK_SCALE=3 and Xft.dpi 288", 3, false, 288, 96},
      {"enlarged beyond the scale", 2, false, 240, 120},
      {"a resolution written as 191.5", 2, false, 191.5, 95.75},
      {"GDK_SCALE=2 and Xft.dpi 96: right as it is", 2, false, 96, std::nullopt},
      {"text enlarged below the scale: the operator's", 2, false, 144, std::nullopt},
      {"the operator's GDK_DPI_SCALE", 2, true, 192, std::nullopt},
      {"no window scale: Xft.dpi zooms alone", 1, false, 192, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(UnscaledFontDpi(c.windowScale, c.dpiScaleSet, c.fontDpi), c.unscaled) << c.name;
}

}  // namespace
}  // namespace tollaven
