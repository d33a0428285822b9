// Placeholder: no command is granted until the grant table is built.
#include "config/grants.h"

namespace zun::config {

host::CommandAuthority build_command_authority_for_app() {
  return host::build_command_authority(host::Json::object(), {}, {}, true);
}

}  // namespace zun::config
