// Placeholder: every process is the running instance.
#include "host/single_instance.h"

namespace zun::host {

Plugin init_single_instance_plugin(SecondLaunchCallback) {
  Plugin plugin;
  plugin.name = "single-instance";
  return plugin;
}

}  // namespace zun::host
