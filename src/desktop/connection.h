#pragma once
// The connection watch: each attempt gives the service's page ready_timeout to
// call desktop_ready, after which a watchdog switches a main window that still
// shows the service to the offline page. A load of the main window's page that
// fails for want of a connection switches at once, and while the offline page
// shows, the system's word that the network is back (or that the machine
// woke) begins a new attempt as Retry does. Also the caller test that every
// command but desktop_retry begins with.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "host/core/app.h"

namespace zun::desktop {

inline constexpr std::chrono::milliseconds ready_timeout = std::chrono::seconds(25);

// One per application, in the host's state store. Written on the UI thread
// only; watchdogs read. No lock: two sequentially consistent atomics.
struct ConnectionState {
  std::atomic<uint64_t> attempt{0};  // number of the latest attempt; the first is 1
  std::atomic<bool> ready{false};    // desktop_ready came since the latest attempt began
};

// Success when the calling window is "main" and shows a page whose origin is
// exactly the service origin; else "unavailable" (URL unreadable, checked first)
// or "untrusted origin".
[[nodiscard]] host::Status ensure_trusted_caller(const host::Window& window);

// The first step of the desktop set-up: a fresh ConnectionState in the store
// (one that is already there stays).
void store_connection_state(host::App& app);

// ready false, attempt + 1, then one detached watchdog thread for that number.
// A thread that cannot be started ends the process.
void begin_connection_attempt(host::App& app);

// A watchdog thread's body: one sleep of ready_timeout, then at most one
// navigation of the main window to the offline page. Every failure ends it quietly.
void connection_watchdog(const host::AppHandle& app, uint64_t attempt);

// Whether a failed load of the page shows the offline page: every failure but
// one that was stopped (Cancelled) or not meant to show (Declined), for those
// leave the window on the page it showed.
[[nodiscard]] bool failure_shows_offline_page(host::LoadFailure failure);

// The page-load-failed hook: the main window goes to the offline page when
// the failure shows it and the page that failed was not the offline page.
void on_page_load_failed(const host::Window& webview, const std::string& url, host::LoadFailure failure);

// The system-event hook: a main window on the offline page begins a new
// attempt and goes back to the start page, once per event; any other page is
// left alone (the service's page keeps its own connection).
void on_system_event(host::App& app, host::SystemEvent event);

}  // namespace zun::desktop
