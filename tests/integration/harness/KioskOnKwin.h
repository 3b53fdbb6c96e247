// SPDX-License-Identifier: MIT
#pragma once

#include "harness/Compositor.h"
#include "harness/KioskOnWayland.h"

namespace tollaven::harness {

// The whole program on one headless KWin for every test of a suite: KWin
// takes a while to start and to end, and each kiosk ends before the next test.
class KioskOnKwin : public KioskOnWayland {
 protected:
  static void SetUpTestSuite() { kwin_ = new Compositor(Compositor::Kind::KWin); }
  static void TearDownTestSuite() {
    delete kwin_;
    kwin_ = nullptr;
  }
  Environment CompositorEnv() const override { return kwin_->Env(); }

  static inline Compositor* kwin_ = nullptr;
};

}  // namespace tollaven::harness
