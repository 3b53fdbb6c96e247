// SPDX-License-Identifier: MIT
#pragma once

namespace tollaven {

// The script world every script of the kiosk's own runs in: the pinch rule,
// the looping video's and the hung page's question. The page's scripts can
// neither see nor change its objects. One world for all of them, since the
// engine makes each world's global object again in every frame of every
// document it loads.
inline constexpr const char* kKioskScriptWorld = "tollaven";

}  // namespace tollaven
