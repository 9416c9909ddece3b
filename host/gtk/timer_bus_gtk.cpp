// The timer on the session bus: app.sarn.Time at /app/sarn/Time. Calls go to
// the page through the relay (and so through its normal dispatch); while the
// vault is locked every call fails with the locked error and Status says only
// that it is locked.
#include "desktop_backends.h"

namespace sarn::host {
namespace {

constexpr const char* kInterfaceXml = R"(<node>
  <interface name="app.sarn.Time">
    <method name="Start"><arg name="text" type="s" direction="in"/><arg name="message" type="s" direction="out"/></method>
    <method name="Stop"><arg name="message" type="s" direction="out"/></method>
    <method name="Toggle"><arg name="message" type="s" direction="out"/></method>
    <method name="Status"><arg name="status" type="a{sv}" direction="out"/></method>
    <method name="NewEntry"><arg name="message" type="s" direction="out"/></method>
    <method name="Present"><arg name="token" type="s" direction="in"/></method>
    <signal name="Changed"><arg name="status" type="a{sv}"/></signal>
  </interface>
</node>)";
constexpr const char* kInterface = "app.sarn.Time";
constexpr const char* kLockedError = "app.sarn.Time.Error.Locked";
constexpr const char* kFailedError = "app.sarn.Time.Error.Failed";

std::int64_t nowMs() { return g_get_real_time() / 1000; }

// The connection is held by an owned reference, the relay only by a plain one, so the relay has to
// outlive this object. Calls come in through onMethodCall with `this` as user data, and news goes
// out through changed().
class GtkTimerBus final : public TimerBus {
 public:
  GtkTimerBus(GDBusConnection* bus, TimerRelay& relay, PresentFn present)
      : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), relay_(relay), present_(std::move(present)) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&GtkTimerBus::onMethodCall, nullptr, nullptr, {}};
    // An id of 0 means the registration failed, and the destructor then skips unregistering. A
    // successful one keeps its own reference on the interface description, so the node can be
    // released right after.
    registration_ = g_dbus_connection_register_object(bus_, kBusPath, node->interfaces[0], &vtable, this, nullptr,
                                                      nullptr);
    g_dbus_node_info_unref(node);
  }

  ~GtkTimerBus() override {
    if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
    g_object_unref(bus_);
  }

  void changed(const TimerStatus& status) override {
    g_dbus_connection_emit_signal(bus_, nullptr, kBusPath, kInterface, "Changed",
                                  g_variant_new("(@a{sv})", statusVariant(status)), nullptr);
  }

 private:
  // Builds the dictionary for both the Status reply and the Changed signal, so the two carry the
  // same keys. The result is a floating value, which the "@a{sv}" format in the callers takes
  // over.
  static GVariant* statusVariant(const TimerStatus& status) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "state", g_variant_new_string(timerStateName(status.state).data()));
    if (status.state != TimerState::Locked) {
      g_variant_builder_add(&builder, "{sv}", "running", g_variant_new_boolean(status.state == TimerState::Running));
      g_variant_builder_add(&builder, "{sv}", "description", g_variant_new_string(status.description.c_str()));
      g_variant_builder_add(&builder, "{sv}", "project", g_variant_new_string(status.project.c_str()));
      g_variant_builder_add(&builder, "{sv}", "start", g_variant_new_string(status.start.c_str()));
      // Worked out as the dictionary is built, so it is a snapshot: a client showing a running
      // timer has to count on from it or ask again.
      g_variant_builder_add(&builder, "{sv}", "elapsed", g_variant_new_int64(elapsedSeconds(status, nowMs())));
      g_variant_builder_add(&builder, "{sv}", "today", g_variant_new_int64(status.todayMinutes));
      g_variant_builder_add(&builder, "{sv}", "week", g_variant_new_int64(status.weekMinutes));
    }
    return g_variant_builder_end(&builder);
  }

  // GDBus checks method names and argument types against the registered description before calling
  // here, so the parameters are unpacked without checks. Status and Present are answered on the
  // spot, the others once the relay replies.
  static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* bus = static_cast<GtkTimerBus*>(self);
    const std::string_view name = method;
    if (name == "Status") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a{sv})", statusVariant(bus->relay_.status())));
      return;
    }
    // Another launch: the window comes forward instead of a second one.
    if (name == "Present") {
      const gchar* token = "";
      g_variant_get(parameters, "(&s)", &token);
      if (bus->present_) bus->present_(token);
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    // A new entry brings the window forward, also to its lock screen.
    if (name == "NewEntry" && bus->present_) bus->present_("");
    // The last branch takes whatever was not matched, which today is only Toggle. A method added
    // to the interface needs its own case, or calling it would toggle the timer.
    const char* command = name == "Start"  ? "timer-start"
                          : name == "Stop" ? "timer-stop"
                          : name == "NewEntry" ? "capture"
                                               : "timer-toggle";
    const gchar* text = "";
    if (name == "Start") g_variant_get(parameters, "(&s)", &text);
    // Answering uses up the reference this handler was given, so a second one keeps the invocation
    // alive to the end of the callback. The callback has to run exactly once: if it never ran, the
    // caller would get no answer and this reference would stay. It captures no `this`, so it does
    // not depend on the bus object.
    g_object_ref(invocation);
    bus->relay_.call(command, text, [invocation](const TimerReply& reply) {
      if (reply.ok) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", reply.message.c_str()));
      } else {
        // The locked case is told by the text alone, so the reply must equal kLockedMessage
        // exactly; other wording goes out as the Failed error.
        const bool locked = reply.message == kLockedMessage;
        g_dbus_method_invocation_return_dbus_error(invocation, locked ? kLockedError : kFailedError,
                                                   reply.message.c_str());
      }
      g_object_unref(invocation);
    });
  }

  GDBusConnection* bus_;
  TimerRelay& relay_;
  PresentFn present_;
  guint registration_ = 0;
};

}  // namespace

// Gives null without a session bus, so the result needs a test before use.
std::unique_ptr<TimerBus> startTimerBus(GDBusConnection* session, TimerRelay& relay, PresentFn present) {
  if (session == nullptr) return nullptr;
  return std::make_unique<GtkTimerBus>(session, relay, std::move(present));
}

}  // namespace sarn::host
