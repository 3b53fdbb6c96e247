// SPDX-License-Identifier: MIT
#include "platform/gnome/MutterDriver.h"

#include <gio/gio.h>

#include <string>
#include <vector>

#include "platform/SessionBus.h"

namespace tollaven {
namespace {

constexpr const char* kService = "org.gnome.Mutter.DisplayConfig";
constexpr const char* kObject = "/org/gnome/Mutter/DisplayConfig";
constexpr const char* kInterface = "org.gnome.Mutter.DisplayConfig";
constexpr const char* kStateType = "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})";
// A query answers in a millisecond; an apply may include a real modeset.
constexpr int kAnswerTimeoutMs = 2000;
constexpr int kApplyTimeoutMs = 5000;
// Kept while Mutter runs; never written to monitors.xml, never asked to be
// confirmed.
constexpr guint32 kTemporaryMethod = 1;
// Also written to monitors.xml; under gnome-shell it asks for confirmation
// and is reverted after 20 s unless it gets it.
constexpr guint32 kPersistentMethod = 2;
// Mutter's layout modes.
constexpr guint32 kLogicalLayout = 1;

struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

Variant Child(GVariant* container, gsize index) { return Variant(g_variant_get_child_value(container, index)); }

std::string StringAt(GVariant* container, gsize index) {
  return g_variant_get_string(Child(container, index).get(), nullptr);
}

bool Flag(GVariant* properties, const char* key) {
  gboolean value = FALSE;
  return g_variant_lookup(properties, key, "b", &value) && value;
}

MonitorMode ParseMode(GVariant* mode) {
  // (siiddada{sv}): id, width, height, refresh, preferred scale, scales, properties
  MonitorMode parsed;
  parsed.id = StringAt(mode, 0);
  parsed.width = g_variant_get_int32(Child(mode, 1).get());
  parsed.height = g_variant_get_int32(Child(mode, 2).get());
  parsed.refresh = g_variant_get_double(Child(mode, 3).get());
  parsed.preferredScale = g_variant_get_double(Child(mode, 4).get());
  const Variant scales = Child(mode, 5);
  for (gsize i = 0; i < g_variant_n_children(scales.get()); ++i) {
    parsed.scales.push_back(g_variant_get_double(Child(scales.get(), i).get()));
  }
  const Variant properties = Child(mode, 6);
  parsed.current = Flag(properties.get(), "is-current");
  parsed.preferred = Flag(properties.get(), "is-preferred");
  return parsed;
}

Monitor ParseMonitor(GVariant* monitor) {
  // ((ssss)a(siiddada{sv})a{sv}): connector, vendor, product, serial; modes; properties
  Monitor parsed;
  parsed.connector = StringAt(Child(monitor, 0).get(), 0);
  const Variant modes = Child(monitor, 1);
  for (gsize i = 0; i < g_variant_n_children(modes.get()); ++i) {
    parsed.modes.push_back(ParseMode(Child(modes.get(), i).get()));
  }
  const Variant properties = Child(monitor, 2);
  gboolean underscanning = FALSE;
  if (g_variant_lookup(properties.get(), "is-underscanning", "b", &underscanning)) {
    parsed.underscanning = underscanning != FALSE;
  }
  return parsed;
}

LogicalMonitor ParseLogicalMonitor(GVariant* logical) {
  // (iiduba(ssss)a{sv}): x, y, scale, transform, primary, monitors, properties
  LogicalMonitor parsed;
  parsed.x = g_variant_get_int32(Child(logical, 0).get());
  parsed.y = g_variant_get_int32(Child(logical, 1).get());
  parsed.scale = g_variant_get_double(Child(logical, 2).get());
  parsed.transform = g_variant_get_uint32(Child(logical, 3).get());
  parsed.primary = g_variant_get_boolean(Child(logical, 4).get()) != FALSE;
  const Variant monitors = Child(logical, 5);
  for (gsize i = 0; i < g_variant_n_children(monitors.get()); ++i) {
    parsed.connectors.push_back(StringAt(Child(monitors.get(), i).get(), 0));
  }
  return parsed;
}

MonitorsState ParseState(GVariant* reply) {
  MonitorsState state;
  state.serial = g_variant_get_uint32(Child(reply, 0).get());
  const Variant monitors = Child(reply, 1);
  for (gsize i = 0; i < g_variant_n_children(monitors.get()); ++i) {
    state.monitors.push_back(ParseMonitor(Child(monitors.get(), i).get()));
  }
  const Variant logical = Child(reply, 2);
  for (gsize i = 0; i < g_variant_n_children(logical.get()); ++i) {
    state.logicalMonitors.push_back(ParseLogicalMonitor(Child(logical.get(), i).get()));
  }
  const Variant properties = Child(reply, 3);
  guint32 layoutMode = 0;
  if (g_variant_lookup(properties.get(), "layout-mode", "u", &layoutMode)) {
    state.logicalLayout = layoutMode == kLogicalLayout;
    // Sent back only where Mutter lets clients choose it; otherwise it keeps its own.
    if (Flag(properties.get(), "supports-changing-layout-mode")) state.layoutMode = layoutMode;
  }
  return state;
}

GVariant* ApplyArguments(const MonitorsState& state, const std::vector<LogicalMonitorConfig>& layout, guint32 method) {
  GVariantBuilder logical;
  g_variant_builder_init(&logical, G_VARIANT_TYPE("a(iiduba(ssa{sv}))"));
  for (const LogicalMonitorConfig& config : layout) {
    GVariantBuilder monitors;
    g_variant_builder_init(&monitors, G_VARIANT_TYPE("a(ssa{sv})"));
    for (const MonitorAssignment& monitor : config.monitors) {
      GVariantBuilder properties;
      g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
      if (monitor.underscanning) {
        g_variant_builder_add(&properties, "{sv}", "enable_underscanning",
                              g_variant_new_boolean(*monitor.underscanning));
      }
      g_variant_builder_add(&monitors, "(ssa{sv})", monitor.connector.c_str(), monitor.modeId.c_str(), &properties);
    }
    g_variant_builder_add(&logical, "(iiduba(ssa{sv}))", config.x, config.y, config.scale, config.transform,
                          config.primary ? TRUE : FALSE, &monitors);
  }
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  if (state.layoutMode)
    g_variant_builder_add(&properties, "{sv}", "layout-mode", g_variant_new_uint32(*state.layoutMode));
  return g_variant_new("(uua(iiduba(ssa{sv}))a{sv})", state.serial, method, &logical, &properties);
}

std::string RemoteErrorName(const GError* error) {
  gchar* name = g_dbus_error_get_remote_error(error);
  std::string copy = name != nullptr ? name : "";
  g_free(name);
  return copy;
}

}  // namespace

struct MutterDriver::Connection {
  BusConnection bus;

  explicit Connection(const std::string& address) : bus(ConnectToBus(address)) {}

  // A call to DisplayConfig that starts nothing; null on failure, `error` set.
  Variant Call(const char* interface, const char* method, GVariant* arguments, const char* replyType, int timeoutMs,
               Error* error = nullptr) const {
    if (!bus) {
      if (arguments != nullptr) g_variant_unref(g_variant_ref_sink(arguments));
      return nullptr;
    }
    GError* failure = nullptr;
    Variant reply(g_dbus_connection_call_sync(bus.get(), kService, kObject, interface, method, arguments,
                                              replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr,
                                              G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, &failure));
    Error owned(failure);
    if (error != nullptr) *error = std::move(owned);
    return reply;
  }

  std::optional<MonitorsState> Read() const {
    const Variant reply = Call(kInterface, "GetCurrentState", nullptr, kStateType, kAnswerTimeoutMs);
    if (!reply) return std::nullopt;
    return ParseState(reply.get());
  }

  // Mutter without the property allows changes.
  bool Allowed() const {
    const Variant reply =
        Call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kInterface, "ApplyMonitorsConfigAllowed"),
             "(v)", kAnswerTimeoutMs);
    if (!reply) return true;
    const Variant boxed = Child(reply.get(), 0);
    const Variant value(g_variant_get_variant(boxed.get()));
    return !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(value.get()) != FALSE;
  }

  // Null on success, else Mutter's error.
  Error Apply(const MonitorsState& state, const std::vector<LogicalMonitorConfig>& layout, guint32 method) const {
    Error error;
    Call(kInterface, "ApplyMonitorsConfig", ApplyArguments(state, layout, method), "()", kApplyTimeoutMs, &error);
    return error;
  }
};

namespace {

std::string AddressOr(const char* busAddress) {
  return busAddress != nullptr ? std::string(busAddress) : SessionBusAddress();
}

}  // namespace

MutterDriver::MutterDriver(const char* busAddress) : connection_(std::make_unique<Connection>(AddressOr(busAddress))) {
  // DisplayConfig is there when it answers: a bus without Mutter has no such name.
  if (!connection_->Read()) connection_->bus.reset();
}

MutterDriver::~MutterDriver() = default;

std::optional<Hindrance> MutterDriver::WhyNot() {
  if (!connection_->bus) {
    return Hindrance{Hindrance::Kind::Unavailable,
                     "GNOME's display configuration (org.gnome.Mutter.DisplayConfig) does not answer"};
  }
  if (!connection_->Allowed()) {
    return Hindrance{Hindrance::Kind::Forbidden,
                     "Mutter allows no display configuration changes here (ApplyMonitorsConfigAllowed)"};
  }
  return std::nullopt;
}

std::optional<DisplayReading> MutterDriver::Read() {
  read_ = connection_->Read();
  if (!read_) return std::nullopt;
  DisplayReading reading;
  if (const Monitor* monitor = PrimaryMonitor(*read_)) {
    reading.primary = AsPrimary(*monitor);
    const LogicalMonitor& place = read_->logicalMonitors[*PrimaryLogicalMonitor(*read_)];
    reading.primary->position = std::pair{place.x, place.y};
  }
  return reading;
}

ApplyAnswer MutterDriver::Apply(const ModeSwitch& change) {
  if (!read_ || !change.listed) return {ApplyAnswer::Kind::Refused, "Mutter takes only the modes its monitors list"};
  const LayoutPlan plan = PlanSwitch(*read_, *change.listed);
  if (plan.kind == LayoutPlan::Kind::Lacking) {
    return {ApplyAnswer::Kind::Refused, "a monitor mirroring the primary has no mode of that size"};
  }
  if (plan.kind != LayoutPlan::Kind::Apply) return {ApplyAnswer::Kind::Stale, "Mutter's monitors changed"};
  const Error error =
      connection_->Apply(*read_, plan.layout, change.lasting == Lasting::Saved ? kPersistentMethod : kTemporaryMethod);
  if (!error) return {};
  const std::string name = RemoteErrorName(error.get());
  g_dbus_error_strip_remote_error(error.get());
  std::string reason = std::string("Mutter answered: ") + error->message;
  // A serial from before Mutter read its monitors again.
  if (name == "org.freedesktop.DBus.Error.AccessDenied") return {ApplyAnswer::Kind::Stale, std::move(reason)};
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return {ApplyAnswer::Kind::NoAnswer, "no answer from Mutter within 5 s"};
  }
  return {ApplyAnswer::Kind::Refused, std::move(reason)};
}

}  // namespace tollaven
