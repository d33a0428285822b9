#pragma once
// The two arguments that the program answers itself, before anything starts:
// --help and --version, each as the one argument. Every other argument list
// goes to the start, where only a single link of the program's schemes counts.
#include <optional>
#include <string>
#include <vector>

namespace zun::shell {

// The usage text of --help: the command line and the link forms.
[[nodiscard]] std::string help_text();
// The line of --version: the program's name and version.
[[nodiscard]] std::string version_text();

// The text to print on standard output for `args` (the program path first),
// when they ask for one of the two; nullopt when the program is to start.
[[nodiscard]] std::optional<std::string> information_request(const std::vector<std::string>& args);

}  // namespace zun::shell
