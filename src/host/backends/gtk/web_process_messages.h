#pragma once
// What the window and the web-process extension (web_process/) tell each
// other: the origins of the frames' documents (frame_origins.h), and held
// navigations. WebKitGTK's policy decision does not say
// which frame navigates, so a navigation that the window would cancel in a
// frame, but hand to the guard in the page itself, is let start "held": the
// window names it to the web process first, the web process stops its
// request before anything is sent and reports whether it was the page's own.

namespace zun::host::gtk {

// Window to web process: a navigation URL (string) that is held.
inline constexpr const char* hold_navigation_message = "zun-hold-navigation";
// Window to web process: a new page committed, every hold is moot. Sent in
// order with the holds, so both sides always hold the same URLs.
inline constexpr const char* forget_holds_message = "zun-forget-holds";
// Web process to window: the held URL and whether the page's own frame made it ((sb)).
inline constexpr const char* held_navigation_message = "zun-held-navigation";
// Web process to window: a frame's new document, whether it is the page's own
// frame and its origin ((bs)), sent before any script of that document runs.
inline constexpr const char* frame_document_message = "zun-frame-document";
// What a held request is rewritten to: a scheme nobody serves, so the load
// fails at once without touching the network and the page stays as it was.
inline constexpr const char* held_request_uri = "zun-held:";
// Where the module lives, relative to the program's folder (a build tree).
inline constexpr const char* web_process_folder = "web-process";

}  // namespace zun::host::gtk
