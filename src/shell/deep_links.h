#pragma once
// Deep links from the start and from later launches, turned into service pages
// of the main window.
#include <string>
#include <vector>

#include "host/app.h"
#include "url/url.h"

namespace zun::shell {

void handle_deep_links(const host::AppHandle& app, const std::vector<url::Url>& links);
// The listener of the deep-link facility's new-link event; the payload is a JSON list of URLs.
void on_deep_link_event(const host::AppHandle& app, const std::string& payload);

}  // namespace zun::shell
