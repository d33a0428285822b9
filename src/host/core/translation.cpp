#include "host/core/translation.h"

#include <clocale>

#include "host/core/executable.h"

// glibc's message catalogs; a platform without them shows the English texts.
#if __has_include(<libintl.h>)
#include <libintl.h>
#define ZUN_HAVE_LIBINTL 1
#endif

namespace zun::host {

const char* tr(const char* english) {
#ifdef ZUN_HAVE_LIBINTL
  return dgettext(text_domain, english);
#else
  return english;
#endif
}

std::string fill_in(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string filled;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern[at] != '%' || at + 1 == pattern.size()) {
      filled += pattern[at];
      continue;
    }
    if (pattern[at + 1] == '%') {
      filled += '%';
      ++at;
      continue;
    }
    // "%N$s" with N from 1 to the number of values; anything else stays as it is.
    std::size_t digits = at + 1, number = 0;
    while (digits < pattern.size() && pattern[digits] >= '0' && pattern[digits] <= '9' && number <= values.size())
      number = number * 10 + static_cast<std::size_t>(pattern[digits++] - '0');
    if (number >= 1 && number <= values.size() && pattern.substr(digits, 2) == "$s") {
      filled += values.begin()[number - 1];
      at = digits + 1;
    } else {
      filled += '%';
    }
  }
  return filled;
}

void use_translations(const std::filesystem::path& locale_folder) {
#ifdef ZUN_HAVE_LIBINTL
  // Only the messages' category here: the toolkit takes the user's whole
  // locale when it starts.
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(text_domain, locale_folder.c_str());
  bind_textdomain_codeset(text_domain, "UTF-8");  // whatever the locale's charset, the toolkit wants UTF-8
#else
  (void)locale_folder;
#endif
}

std::filesystem::path translations_folder() {
  std::filesystem::path program_folder;
  if (auto program = running_executable(); program.ok()) program_folder = program.value().parent_path();
  std::filesystem::path beside = program_folder / "locale";
  std::error_code error;
  if (std::filesystem::is_directory(beside, error)) return beside;
  return (program_folder / ZUN_LOCALE_FROM_PROGRAM).lexically_normal();
}

}  // namespace zun::host
