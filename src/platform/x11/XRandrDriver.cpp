// SPDX-License-Identifier: MIT
#include "platform/x11/XRandrDriver.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/x11/ErrorTrap.h"
#include "platform/x11/ServerGrab.h"

namespace tollaven {
namespace {

template <auto Free>
struct XFreer {
  template <typename T>
  void operator()(T* pointer) const {
    Free(pointer);
  }
};

using OutputInfoPtr = std::unique_ptr<XRROutputInfo, XFreer<XRRFreeOutputInfo>>;
using CrtcInfoPtr = std::unique_ptr<XRRCrtcInfo, XFreer<XRRFreeCrtcInfo>>;
using PixmapFormatsPtr = std::unique_ptr<XPixmapFormatValues, XFreer<XFree>>;

OutputInfoPtr DrivenOutputInfo(Display* display, XRRScreenResources* resources, RROutput output) {
  if (output == None) return nullptr;
  OutputInfoPtr info{XRRGetOutputInfo(display, resources, output)};
  if (!info || info->connection != RR_Connected || info->crtc == None) return nullptr;
  return info;
}

// The primary output, else the first connected one a CRTC drives.
std::optional<std::pair<RROutput, OutputInfoPtr>> FindOutput(Display* display, XRRScreenResources* resources) {
  const RROutput primary = XRRGetOutputPrimary(display, DefaultRootWindow(display));
  if (auto info = DrivenOutputInfo(display, resources, primary)) return std::pair{primary, std::move(info)};
  for (int i = 0; i < resources->noutput; ++i) {
    const RROutput id = resources->outputs[i];
    if (auto info = DrivenOutputInfo(display, resources, id)) return std::pair{id, std::move(info)};
  }
  return std::nullopt;
}

const XRRModeInfo* FindMode(const XRRScreenResources& resources, RRMode id) {
  for (int i = 0; i < resources.nmode; ++i) {
    if (resources.modes[i].id == id) return &resources.modes[i];
  }
  return nullptr;
}

// The rate xrandr prints for a mode.
double Refresh(const XRRModeInfo& mode) {
  double vTotal = mode.vTotal;
  if ((mode.modeFlags & RR_DoubleScan) != 0) vTotal *= 2;
  if ((mode.modeFlags & RR_Interlace) != 0) vTotal /= 2;
  if (mode.hTotal == 0 || vTotal == 0) return 0.0;
  return static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * vTotal);
}

OutputMode Plain(const XRRModeInfo& mode) {
  return {static_cast<std::int32_t>(mode.width), static_cast<std::int32_t>(mode.height), Refresh(mode)};
}

struct Size {
  long long width = 0;
  long long height = 0;
  bool operator==(const Size&) const = default;
};

// The smallest screen that holds every active CRTC, the target one showing
// `mode`, like xrandr computes it when no --fb is given.
Size ScreenToFit(Display* display, XRRScreenResources* resources, RRCrtc target, const XRRCrtcInfo& targetInfo,
                 const XRRModeInfo& mode) {
  const bool sideways = (targetInfo.rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
  Size fit{std::max(0, targetInfo.x) + static_cast<long long>(sideways ? mode.height : mode.width),
           std::max(0, targetInfo.y) + static_cast<long long>(sideways ? mode.width : mode.height)};
  for (int i = 0; i < resources->ncrtc; ++i) {
    if (resources->crtcs[i] == target) continue;
    const CrtcInfoPtr other{XRRGetCrtcInfo(display, resources, resources->crtcs[i])};
    if (!other || other->mode == None) continue;
    fit.width = std::max(fit.width, std::max(0, other->x) + static_cast<long long>(other->width));
    fit.height = std::max(fit.height, std::max(0, other->y) + static_cast<long long>(other->height));
  }
  return fit;
}

ApplyAnswer Refused(std::string reason) { return {ApplyAnswer::Kind::Refused, std::move(reason)}; }

const char* StatusName(Status status) {
  switch (status) {
    case RRSetConfigInvalidConfigTime:
      return "InvalidConfigTime";
    case RRSetConfigInvalidTime:
      return "InvalidTime";
    default:
      return "Failed";
  }
}

}  // namespace

void XRandrDriver::DisplayCloser::operator()(_XDisplay* display) const { XCloseDisplay(display); }
void XRandrDriver::ResourcesFreer::operator()(_XRRScreenResources* resources) const {
  XRRFreeScreenResources(resources);
}

XRandrDriver::XRandrDriver(const char* displayName) : display_(XOpenDisplay(displayName)) {
  Display* display = display_.get();
  if (display == nullptr) {
    const char* name = displayName != nullptr ? displayName : XDisplayName(nullptr);
    unavailable_ = std::string("cannot open the X display ") + (name != nullptr ? name : "");
    return;
  }

  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
      (major == 1 && minor < 3) || major < 1) {
    display_.reset();
    unavailable_ = "the X server offers no RandR 1.3";
    return;
  }

  const int screen = DefaultScreen(display);
  const int depth = DefaultDepth(display, screen);
  bitsPerPixel_ = depth;
  int count = 0;
  PixmapFormatsPtr formats{XListPixmapFormats(display, &count)};
  for (int i = 0; formats && i < count; ++i) {
    if (formats.get()[i].depth == depth) bitsPerPixel_ = formats.get()[i].bits_per_pixel;
  }

  // The connection's cached screen size goes stale after a change, but its
  // DPI is the one to keep; height decides it, as in xrandr.
  const int heightMm = DisplayHeightMM(display, screen);
  const int height = DisplayHeight(display, screen);
  mmPerPixel_ = (heightMm > 0 && height > 0) ? static_cast<double>(heightMm) / height : 25.4 / 96.0;
}

XRandrDriver::~XRandrDriver() = default;

std::optional<Hindrance> XRandrDriver::WhyNot() {
  if (display_) return std::nullopt;
  return Hindrance{Hindrance::Kind::Unavailable, unavailable_};
}

std::optional<DisplayReading> XRandrDriver::Read() {
  Display* display = display_.get();
  if (display == nullptr) return std::nullopt;
  ErrorTrap trap(display);
  read_.reset(XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
  modeIds_.clear();
  if (!read_) return std::nullopt;
  DisplayReading reading;
  reading.bitsPerPixel = bitsPerPixel_;
  auto found = FindOutput(display, read_.get());
  if (!found) return reading;
  const auto& [id, info] = *found;
  const CrtcInfoPtr crtc{XRRGetCrtcInfo(display, read_.get(), info->crtc)};
  if (!crtc) return reading;
  output_ = id;
  PrimaryDisplay primary;
  primary.name.assign(info->name, static_cast<std::size_t>(std::max(info->nameLen, 0)));
  for (int i = 0; i < info->nmode; ++i) {
    const XRRModeInfo* mode = FindMode(*read_, info->modes[i]);
    if (mode == nullptr) continue;
    if (mode->id == crtc->mode) primary.current = primary.modes.size();
    primary.modes.push_back(Plain(*mode));
    modeIds_.push_back(mode->id);
  }
  if (const XRRModeInfo* inForce = FindMode(*read_, crtc->mode)) primary.inForce = Plain(*inForce);
  primary.position = std::pair{crtc->x, crtc->y};
  reading.primary = std::move(primary);
  return reading;
}

ApplyAnswer XRandrDriver::Apply(const ModeSwitch& change) {
  Display* display = display_.get();
  if (display == nullptr || !read_ || !change.listed || *change.listed >= modeIds_.size()) {
    return Refused("the X server takes only the modes its outputs list");
  }
  const Window root = DefaultRootWindow(display);
  ErrorTrap trap(display);
  // X servers do not refuse a change made on what was read before someone
  // else's (RandR's timestamps are not checked), so the driver compares them.
  const std::unique_ptr<XRRScreenResources, ResourcesFreer> now{XRRGetScreenResourcesCurrent(display, root)};
  if (!now || now->timestamp != read_->timestamp || now->configTimestamp != read_->configTimestamp) {
    return {ApplyAnswer::Kind::Stale, "the X server's outputs changed since they were read"};
  }
  XRRScreenResources* resources = read_.get();
  const OutputInfoPtr info = DrivenOutputInfo(display, resources, output_);
  const XRRModeInfo* mode = FindMode(*resources, modeIds_[*change.listed]);
  if (!info || mode == nullptr) return {ApplyAnswer::Kind::Stale, "the output changed"};
  const RRCrtc crtcId = info->crtc;
  const CrtcInfoPtr crtc{XRRGetCrtcInfo(display, resources, crtcId)};
  if (!crtc) return {ApplyAnswer::Kind::Stale, "the output changed"};

  int minWidth = 0;
  int minHeight = 0;
  int maxWidth = 0;
  int maxHeight = 0;
  if (!XRRGetScreenSizeRange(display, root, &minWidth, &minHeight, &maxWidth, &maxHeight)) {
    return Refused("the X server gives no screen size range");
  }
  Size target = ScreenToFit(display, resources, crtcId, *crtc, *mode);
  target.width = std::max<long long>(target.width, minWidth);
  target.height = std::max<long long>(target.height, minHeight);
  if (target.width > maxWidth || target.height > maxHeight) {
    return Refused("the X server's screen can be at most " + std::to_string(maxWidth) + "x" +
                   std::to_string(maxHeight));
  }

  // The root window has the live screen size; the connection's cache does not.
  Window rootReturn = None;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  if (!XGetGeometry(display, root, &rootReturn, &x, &y, &width, &height, &border, &depth)) {
    return Refused("the X server gives no screen size");
  }
  const Size before{width, height};
  const Size during{std::max(before.width, target.width), std::max(before.height, target.height)};

  std::vector<RROutput> outputs(crtc->outputs, crtc->outputs + crtc->noutput);
  if (outputs.empty()) outputs.push_back(output_);

  const auto resize = [&](const Size& from, const Size& to) {
    if (from == to) return;
    const auto mm = [this](long long pixels) {
      return std::max(1, static_cast<int>(std::lround(static_cast<double>(pixels) * mmPerPixel_)));
    };
    XRRSetScreenSize(display, root, static_cast<int>(to.width), static_cast<int>(to.height), mm(to.width),
                     mm(to.height));
  };

  // Other clients see the whole change at once, as xrandr arranges it.
  ServerGrab grab(display);
  resize(before, during);
  const Status status = XRRSetCrtcConfig(display, resources, crtcId, CurrentTime, crtc->x, crtc->y, mode->id,
                                         crtc->rotation, outputs.data(), static_cast<int>(outputs.size()));
  const std::string error = trap.FirstError();
  const bool applied = status == RRSetConfigSuccess && error.empty();
  resize(during, applied ? target : before);
  if (applied) return {};
  if (!error.empty()) return Refused("the X server answered " + error);
  if (status == RRSetConfigInvalidTime || status == RRSetConfigInvalidConfigTime) {
    return {ApplyAnswer::Kind::Stale, std::string("the X server answered ") + StatusName(status)};
  }
  return Refused(std::string("the X server answered ") + StatusName(status));
}

}  // namespace tollaven
