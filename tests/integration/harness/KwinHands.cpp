// SPDX-License-Identifier: MIT
#include "harness/KwinHands.h"

#include <wayland-client.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "fake-input-client-protocol.h"

namespace tollaven::harness {
namespace {

// Plays a visitor's key, mouse and touch input into KWin through its fake input interface, over
// one connection kept for the object's life. The constructor connects, binds the interface and
// authenticates before any input is sent. Key, PointTo and Click send their own events, while
// Pinch, Swipe and Tap are built from Touch, which only queues a finger's event, and Frame, which
// closes the group, sends it and pauses. Calls block until the gesture is over.
constexpr uint32_t kPressed = 1;
constexpr uint32_t kReleased = 0;
constexpr int kSteps = 20;

}  // namespace

struct KwinHands::Connection {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  org_kde_kwin_fake_input* input = nullptr;

  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* self = static_cast<Connection*>(data);
    if (std::string(interface) == org_kde_kwin_fake_input_interface.name) {
      self->input = static_cast<org_kde_kwin_fake_input*>(
          wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, std::min(version, 4U)));
    }
  }
  static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kListener{OnGlobal, OnGlobalRemove};

  // Requests are only buffered until a flush; the roundtrip sends them and returns once the
  // compositor has handled them.
  void Sent() const { wl_display_roundtrip(display); }
};

KwinHands::KwinHands(const std::string& socket) : connection_(new Connection) {
  connection_->display = wl_display_connect(socket.c_str());
  if (connection_->display == nullptr) {
    // The destructor does not run when the constructor throws, so each failure path frees what has
    // been made so far.
    delete connection_;
    throw std::runtime_error("cannot connect to " + socket);
  }
  connection_->registry = wl_display_get_registry(connection_->display);
  wl_registry_add_listener(connection_->registry, &Connection::kListener, connection_);
  // One roundtrip is enough here: it brings the globals, and no event from the bound interface is
  // needed.
  wl_display_roundtrip(connection_->display);
  if (connection_->input == nullptr) {
    wl_registry_destroy(connection_->registry);
    wl_display_disconnect(connection_->display);
    delete connection_;
    throw std::runtime_error("the compositor offers no org_kde_kwin_fake_input");
  }
  org_kde_kwin_fake_input_authenticate(connection_->input, "tollaven tests", "act as a visitor at the kiosk");
  connection_->Sent();
}

KwinHands::~KwinHands() {
  org_kde_kwin_fake_input_destroy(connection_->input);
  wl_registry_destroy(connection_->registry);
  wl_display_disconnect(connection_->display);
  delete connection_;
}

void KwinHands::Key(unsigned key, std::chrono::milliseconds held) {
  org_kde_kwin_fake_input_keyboard_key(connection_->input, key, kPressed);
  connection_->Sent();
  // The wait starts after the compositor has the press, so the key is down for at least this long.
  std::this_thread::sleep_for(held);
  org_kde_kwin_fake_input_keyboard_key(connection_->input, key, kReleased);
  connection_->Sent();
}

void KwinHands::PointTo(double x, double y) {
  org_kde_kwin_fake_input_pointer_motion_absolute(connection_->input, wl_fixed_from_double(x), wl_fixed_from_double(y));
  connection_->Sent();
}

void KwinHands::Click(unsigned button) {
  org_kde_kwin_fake_input_button(connection_->input, button, kPressed);
  connection_->Sent();
  org_kde_kwin_fake_input_button(connection_->input, button, kReleased);
  connection_->Sent();
}

void KwinHands::Touch(unsigned id, double x, double y, bool down) {
  if (down) {
    org_kde_kwin_fake_input_touch_down(connection_->input, id, wl_fixed_from_double(x), wl_fixed_from_double(y));
  } else {
    org_kde_kwin_fake_input_touch_motion(connection_->input, id, wl_fixed_from_double(x), wl_fixed_from_double(y));
  }
}

void KwinHands::Frame(std::chrono::milliseconds step) {
  org_kde_kwin_fake_input_touch_frame(connection_->input);
  connection_->Sent();
  std::this_thread::sleep_for(step);
}

// Both fingers stay level and move evenly about (x, y). With x 500, from 100 and to 300 they start
// at 450 and 550, are at 400 and 600 after ten steps and end at 350 and 650. A to smaller than
// from brings them together.
void KwinHands::Pinch(double x, double y, double from, double to, std::chrono::milliseconds step) {
  Touch(0, x - from / 2, y, true);
  Frame();
  Touch(1, x + from / 2, y, true);
  Frame();
  for (int i = 1; i <= kSteps; ++i) {
    const double apart = from + (to - from) * i / kSteps;
    Touch(0, x - apart / 2, y, false);
    Touch(1, x + apart / 2, y, false);
    Frame(step);
  }
  org_kde_kwin_fake_input_touch_up(connection_->input, 1);
  Frame();
  org_kde_kwin_fake_input_touch_up(connection_->input, 0);
  Frame();
}

// dx and dy are the whole way, not one step: from x 100 with dx 200, the first move goes to 110
// and the twentieth to 300.
void KwinHands::Swipe(double x, double y, double dx, double dy) {
  Touch(0, x, y, true);
  Frame();
  for (int step = 1; step <= kSteps; ++step) {
    Touch(0, x + dx * step / kSteps, y + dy * step / kSteps, false);
    Frame();
  }
  org_kde_kwin_fake_input_touch_up(connection_->input, 0);
  Frame();
}

void KwinHands::Tap(double x, double y) {
  Touch(0, x, y, true);
  Frame();
  org_kde_kwin_fake_input_touch_up(connection_->input, 0);
  Frame();
}

}  // namespace tollaven::harness
