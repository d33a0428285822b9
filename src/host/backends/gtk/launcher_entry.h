#pragma once
// The unread count where docks and task managers show one: the launcher-entry
// signal on the session bus (interface com.canonical.Unity.LauncherEntry,
// signal Update), which they match to the program by its desktop entry.
#include <cstdint>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace zun::host::gtk {

// UI thread.
class LauncherEntry {
 public:
  LauncherEntry() = default;
  ~LauncherEntry();
  LauncherEntry(const LauncherEntry&) = delete;
  LauncherEntry& operator=(const LauncherEntry&) = delete;

  // Broadcasts the count for the entry `desktop_id` ("<id>.desktop") as the
  // properties "count" and "count-visible" (false at 0). Without a session
  // bus nothing is sent, and the next count tries again.
  void send_count(const std::string& desktop_id, uint32_t count);

 private:
  GDBusConnection* bus_ = nullptr;
};

}  // namespace zun::host::gtk
