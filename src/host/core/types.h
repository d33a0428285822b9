#pragma once
// Plain values that cross the line between the portable host and a backend.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun::host {

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes: R, G, B, A; rows top to bottom
  bool operator==(const RgbaImage&) const = default;
};

struct Rgba {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct WindowSettings {
  std::string label;
  std::string url;  // start page
  std::string title;
  int width = 800, height = 600;  // inner size, logical pixels
  int min_width = 0, min_height = 0;
  bool centered = true;
  Rgba background;
  bool zoom_hotkeys = true;  // page zoom by keyboard, wheel and pinch
  bool devtools = false;
};

enum class PageLoadPhase { Started, Finished };

// Why a web view's page, its top-level document, did not load.
enum class LoadFailure {
  Network,    // the name did not resolve; the connection was refused, reset or timed out; a proxy failed
  Tls,        // no secure connection: a certificate that is not trusted, or a handshake that broke off
  Cancelled,  // stopped before it ended: by the program, by a newer navigation or by the user
  Declined,   // not to be shown: a policy decision, a download, content the web view hands elsewhere
  Other,      // any other reason the engine gives
};

// What the system reports that may bring a lost connection back.
enum class SystemEvent {
  NetworkAvailable,  // the network is available again after it was not
  Resumed,           // the machine woke from suspend
};

// Where a navigation happens: the window's page itself, a frame inside it, or
// a request for a new window (this program opens none).
enum class NavigationKind { TopLevel, SubFrame, NewWindow };

// A navigation as the web view is about to begin it.
struct NavigationRequest {
  std::string url;
  NavigationKind kind = NavigationKind::TopLevel;
  bool user_initiated = false;  // a click or key press started it
};

// What a page may ask the user for.
enum class Permission { Camera, Microphone, ScreenCapture, Location };

// The user's answer to a permission question. Dismissing the question
// (Escape, closing the dialog) answers nothing: the next request asks again.
enum class PermissionAnswer { Allowed, Denied, Dismissed };

// Who asks for a permission, as far as the backend can tell.
struct PermissionRequester {
  // The requesting frame's origin (serialized), when the engine names it.
  std::optional<std::string> origin;
  // Else: the origin of the document the page shows (not of a page still
  // loading), and whether the page holds, or held since that document came,
  // a frame of another origin. Unknown counts as holding one.
  std::optional<std::string> page_origin;
  bool other_origin_frames = true;
};

enum class WindowEventKind { CloseRequested, Destroyed, Focused, Blurred, Resized, Moved };

struct WindowEvent {
  WindowEventKind kind;
};

struct MenuItemSpec {
  std::string id;
  std::string text;
  bool enabled = true;
};

struct TrayIconSpec {
  std::string id;
  std::vector<MenuItemSpec> menu;
  std::string tooltip;
  std::optional<RgbaImage> image;
};

}  // namespace zun::host
