// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "window/PinchGate.h"

namespace tollaven {
namespace {

using Feed = PinchGate::Feed;
using Touch = PinchGate::Touch;

TEST(PinchGate, AViewportTagIsReadAsTheEngineReadsIt) {
  struct Case {
    const char* content;
    bool allowed;
    double most;
  };
  const Case cases[] = {
      {"", true, 0},
      {"width=device-width, initial-scale=1", true, 0},
      {"width=device-width, user-scalable=no", false, 0},
      {"user-scalable=NO", false, 0},
      {"user-scalable = 0", false, 0},
      {"user-scalable=0.5", false, 0},
      {"user-scalable=false", false, 0},
      {"user-scalable=yes", true, 0},
      {"user-scalable=1", true, 0},
      {"user-scalable=-2", true, 0},
      {"user-scalable=device-width", true, 0},
      {"maximum-scale=1", false, 1},
      {"maximum-scale=1.0; initial-scale=1", false, 1},
      {"maximum-scale=0.5", false, 1},
      {"maximum-scale=no", false, 1},
      {"maximum-scale=2", true, 2},
      {"maximum-scale=2.5x", true, 2.5},
      {"maximum-scale=40", true, 10},
      {"maximum-scale=device-width", true, 10},
      {"maximum-scale=big", true, 0},
      {"maximum-scale=2, user-scalable=no", false, 2},
  };
  for (const Case& c : cases) {
    const ViewportZoom zoom = ViewportZoomOf(c.content);
    EXPECT_EQ(zoom.allowed, c.allowed) << c.content;
    EXPECT_DOUBLE_EQ(zoom.most, c.most) << c.content;
  }
}

// A pinch waits for the page's word; the gesture gets what was held once
// the page allows it, then every touch as it comes.
TEST(PinchGate, APinchIsHeldUntilThePageAllowsItThenGoesThrough) {
  PinchGate gate;
  EXPECT_EQ(gate.OnTouch(Touch::Down, 1, 0), Feed::Now) << "one finger is no pinch";
  EXPECT_EQ(gate.OnTouch(Touch::Move, 1, 0), Feed::Now);
  EXPECT_EQ(gate.OnTouch(Touch::Down, 2, 100), Feed::Later);
  EXPECT_TRUE(gate.Waiting());
  EXPECT_EQ(gate.OnTouch(Touch::Move, 2, 120), Feed::Later);
  EXPECT_EQ(gate.OnPageMessage("pinch:1"), Feed::Now);
  EXPECT_EQ(gate.Release(120), Feed::Now);
  EXPECT_EQ(gate.OnTouch(Touch::Move, 2, 400), Feed::Now) << "no maximum of the page's own";
  EXPECT_EQ(gate.OnTouch(Touch::Up, 1, 0), Feed::Now);
  EXPECT_EQ(gate.OnTouch(Touch::Up, 0, 0), Feed::Now);
  EXPECT_EQ(gate.OnTouch(Touch::Down, 1, 0), Feed::Now);
  EXPECT_EQ(gate.OnTouch(Touch::Down, 2, 100), Feed::Later) << "the next pinch asks again";
}

// Denied by the viewport at once, or by the fingers' elements when the page
// answers: the pinch stops, and stays stopped until the last finger is up.
TEST(PinchGate, APinchThePageDoesNotWantGetsNoFurtherThanItsFirstFinger) {
  PinchGate gate;
  EXPECT_EQ(gate.OnPageMessage("viewport:width=device-width, user-scalable=no"), std::nullopt);
  EXPECT_EQ(gate.OnTouch(Touch::Down, 1, 0), Feed::Now);
  EXPECT_EQ(gate.OnTouch(Touch::Down, 2, 100), Feed::Stop) << "no need to ask";
  EXPECT_EQ(gate.OnTouch(Touch::Move, 2, 300), Feed::Never);
  EXPECT_EQ(gate.OnPageMessage("pinch:1"), Feed::Never) << "the elements cannot overrule the viewport";
  EXPECT_EQ(gate.OnTouch(Touch::Up, 1, 0), Feed::Never);
  EXPECT_EQ(gate.OnTouch(Touch::Move, 1, 0), Feed::Never);
  EXPECT_EQ(gate.OnTouch(Touch::Up, 0, 0), Feed::Never);
  EXPECT_EQ(gate.OnTouch(Touch::Down, 1, 0), Feed::Now) << "a new touch is the page's again";

  EXPECT_EQ(gate.OnPageMessage("viewport:"), std::nullopt) << "the next page, with no tag";
  EXPECT_EQ(gate.OnTouch(Touch::Down, 2, 100), Feed::Later) << "the last page's wish is gone";
  EXPECT_EQ(gate.OnTouch(Touch::Move, 2, 200), Feed::Later);
  EXPECT_EQ(gate.OnPageMessage("pinch:0"), Feed::Stop) << "touch-action said no";
  EXPECT_EQ(gate.OnTouch(Touch::Move, 2, 300), Feed::Never);
}

// The page's maximum is reached from the scale the pinch began at and the
// fingers' spread since, as the engine's gesture scales.
TEST(PinchGate, APinchStopsAtThePagesMaximumScale) {
  PinchGate gate;
  gate.OnPageMessage("viewport:maximum-scale=2");
  gate.OnTouch(Touch::Down, 1, 0);
  ASSERT_EQ(gate.OnTouch(Touch::Down, 2, 100), Feed::Later);
  ASSERT_EQ(gate.OnTouch(Touch::Move, 2, 150), Feed::Later);
  ASSERT_EQ(gate.OnTouch(Touch::Move, 2, 210), Feed::Later);
  ASSERT_EQ(gate.OnVerdict(true), Feed::Now);
  EXPECT_EQ(gate.Release(150), Feed::Now);
  EXPECT_EQ(gate.Release(210), Feed::Stop) << "2.1 times";
  EXPECT_EQ(gate.OnTouch(Touch::Move, 2, 150), Feed::Never);
  gate.OnTouch(Touch::Up, 1, 0);
  gate.OnTouch(Touch::Up, 0, 0);

  // From 1.5 times, the page may be spread a third more.
  gate.OnPageMessage("scale:1.5");
  gate.OnTouch(Touch::Down, 1, 0);
  gate.OnTouch(Touch::Down, 2, 300);
  ASSERT_EQ(gate.OnVerdict(true), Feed::Now);
  EXPECT_EQ(gate.OnTouch(Touch::Move, 2, 390), Feed::Now);
  EXPECT_EQ(gate.OnTouch(Touch::Move, 2, 200), Feed::Now) << "zooming out";
  EXPECT_EQ(gate.OnTouch(Touch::Move, 2, 410), Feed::Stop);
}

// A page that does not answer in time (a document without the kiosk's
// script) is pinched as the engine pinches; a word that comes later can
// still stop it. A verdict after the fingers left ends the pinch there.
TEST(PinchGate, NoWordInTimeAllowsAndALateNoStops) {
  PinchGate gate;
  gate.OnTouch(Touch::Down, 1, 0);
  gate.OnTouch(Touch::Down, 2, 100);
  EXPECT_EQ(gate.OnVerdict(std::nullopt), Feed::Now);
  EXPECT_EQ(gate.OnTouch(Touch::Move, 2, 200), Feed::Now);
  EXPECT_EQ(gate.OnPageMessage("pinch:0"), Feed::Stop);
  EXPECT_EQ(gate.OnTouch(Touch::Move, 2, 250), Feed::Never);
  gate.OnTouch(Touch::Up, 1, 0);
  gate.OnTouch(Touch::Up, 0, 0);

  gate.OnTouch(Touch::Down, 1, 0);
  gate.OnTouch(Touch::Down, 2, 100);
  gate.OnTouch(Touch::Up, 1, 0);
  EXPECT_EQ(gate.OnTouch(Touch::Up, 0, 0), Feed::Later) << "held with the rest";
  EXPECT_EQ(gate.OnVerdict(true), Feed::Now);
  EXPECT_FALSE(gate.Waiting());
  gate.OnTouch(Touch::Down, 1, 0);
  EXPECT_EQ(gate.OnTouch(Touch::Down, 2, 100), Feed::Later) << "a new pinch";
  EXPECT_EQ(gate.OnPageMessage("zoom:9"), std::nullopt);
  EXPECT_EQ(gate.OnPageMessage("scale:oops"), std::nullopt);
}

}  // namespace
}  // namespace tollaven
