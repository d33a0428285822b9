// libFuzzer target: any input either fails to parse or parses to a URL whose
// serialization parses back to itself, alone and against a base; the getters
// and the form-urlencoded reader and writer must hold up as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/form_urlencoded.h"
#include "url/url.h"

namespace {

void check_round_trip(const zun::url::Url& url) {
  const auto again = zun::url::parse(url.href());
  if (!again || again->href() != url.href()) std::abort();
  if (again->origin() != url.origin()) std::abort();
}

void touch_components(const zun::url::Url& url) {
  volatile std::size_t sink = url.scheme().size() + url.username().size() + url.password().size() +
                              url.host().size() + url.path().size() + url.query().value_or("").size() +
                              url.fragment().value_or("").size();
  (void)sink;
  const auto pairs = zun::url::parse_form_urlencoded(url.query().value_or(""));
  zun::url::Url copy = url;
  zun::url::set_query_pairs(copy, pairs);
  check_round_trip(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = zun::url::parse(input);
  if (url) {
    check_round_trip(*url);
    touch_components(*url);
    zun::url::Url with_path = *url;
    with_path.set_path(input);
    check_round_trip(with_path);
  }
  static const auto base = zun::url::parse("https://user:pw@app.lumeno.example:8443/a/b/c?q=1#f");
  static const auto file_base = zun::url::parse("file:///C:/dir/file");
  if (const auto relative = zun::url::parse(input, &*base)) check_round_trip(*relative);
  if (const auto relative = zun::url::parse(input, &*file_base)) check_round_trip(*relative);
  return 0;
}
