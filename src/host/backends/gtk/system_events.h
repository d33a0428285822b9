#pragma once
// What the system says that may bring a lost connection back: GIO's network
// monitor turning to "available" after it was not, and logind's
// PrepareForSleep(false) on the system bus once the machine has resumed. A
// machine without a system bus, logind or a network service simply sends
// nothing; none of it blocks the start.
#include <gio/gio.h>

#include <functional>

#include "host/backends/gtk/gobject_ptr.h"
#include "host/core/types.h"

namespace zun::host::gtk {

class SystemEventWatch {
 public:
  explicit SystemEventWatch(std::function<void(SystemEvent)> report) : report_(std::move(report)) {}
  ~SystemEventWatch();
  SystemEventWatch(const SystemEventWatch&) = delete;
  SystemEventWatch& operator=(const SystemEventWatch&) = delete;

  // Begins watching, on the UI thread's main context.
  void start();

 private:
  static void on_network_changed(GNetworkMonitor*, gboolean, gpointer self);
  static void on_availability_changed(GObject*, GParamSpec*, gpointer self);
  void check_network();
  static void on_system_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* parameters, gpointer self);

  std::function<void(SystemEvent)> report_;
  GNetworkMonitor* monitor_ = nullptr;  // GIO's default monitor, which GIO keeps
  bool network_available_ = true;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GDBusConnection> system_bus_;
  guint sleep_subscription_ = 0;
};

}  // namespace zun::host::gtk
