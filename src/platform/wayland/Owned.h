// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

namespace tollaven {

// A Wayland object (proxy, queue, display) destroyed by its own function.
template <typename T, void (*Destroy)(T*)>
struct Destroyer {
  void operator()(T* object) const { Destroy(object); }
};
template <typename T, void (*Destroy)(T*)>
using Owned = std::unique_ptr<T, Destroyer<T, Destroy>>;

}  // namespace tollaven
