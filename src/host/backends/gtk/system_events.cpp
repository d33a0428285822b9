#include "host/backends/gtk/system_events.h"

namespace zun::host::gtk {
namespace {

constexpr const char* login_service = "org.freedesktop.login1";
constexpr const char* login_manager = "org.freedesktop.login1.Manager";
constexpr const char* login_object = "/org/freedesktop/login1";

}  // namespace

SystemEventWatch::~SystemEventWatch() {
  if (monitor_) g_signal_handlers_disconnect_by_data(monitor_, this);
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  if (system_bus_ && sleep_subscription_) g_dbus_connection_signal_unsubscribe(system_bus_.get(), sleep_subscription_);
}

void SystemEventWatch::start() {
  monitor_ = g_network_monitor_get_default();
  network_available_ = g_network_monitor_get_network_available(monitor_) != FALSE;
  // Monitors differ in which of the two they raise for a change of
  // availability (the NetworkManager one only notifies the property), so
  // both are heard and only the change from unavailable counts.
  g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_network_changed), this);
  g_signal_connect(monitor_, "notify::network-available", G_CALLBACK(on_availability_changed), this);

  // Asked without waiting: a system bus that is missing or slow never holds the window up.
  cancellable_.reset(g_cancellable_new());
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_.get(), on_system_bus, this);
}

void SystemEventWatch::on_network_changed(GNetworkMonitor*, gboolean, gpointer self) {
  static_cast<SystemEventWatch*>(self)->check_network();
}

void SystemEventWatch::on_availability_changed(GObject*, GParamSpec*, gpointer self) {
  static_cast<SystemEventWatch*>(self)->check_network();
}

void SystemEventWatch::check_network() {
  const bool available = g_network_monitor_get_network_available(monitor_) != FALSE;
  const bool came_back = available && !network_available_;
  network_available_ = available;
  if (came_back) report_(SystemEvent::NetworkAvailable);
}

void SystemEventWatch::on_system_bus(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    // No system bus: no resume events, and nothing to say about it. A
    // cancelled request means the watch is gone.
    g_clear_error(&error);
    return;
  }
  auto& self = *static_cast<SystemEventWatch*>(data);
  self.system_bus_.reset(bus);
  // A subscription needs no logind: if none runs, no signal ever comes.
  self.sleep_subscription_ =
      g_dbus_connection_signal_subscribe(bus, login_service, login_manager, "PrepareForSleep", login_object, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_prepare_for_sleep, &self, nullptr);
}

// PrepareForSleep(true) comes before the suspend, (false) after the resume.
void SystemEventWatch::on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                            GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean going_to_sleep = TRUE;
  g_variant_get(parameters, "(b)", &going_to_sleep);
  if (!going_to_sleep) static_cast<SystemEventWatch*>(self)->report_(SystemEvent::Resumed);
}

}  // namespace zun::host::gtk
