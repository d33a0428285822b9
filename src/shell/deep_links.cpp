// Placeholder: links are dropped until the deep-link handler is built.
#include "shell/deep_links.h"

namespace zun::shell {

void handle_deep_links(const host::AppHandle&, const std::vector<url::Url>&) {}
void on_deep_link_event(const host::AppHandle&, const std::string&) {}

}  // namespace zun::shell
