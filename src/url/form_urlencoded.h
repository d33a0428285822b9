#pragma once
// application/x-www-form-urlencoded: the pair reader and writer that query
// strings use.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zun::url {

class Url;

using FormPair = std::pair<std::string, std::string>;

// Reads pairs one at a time: pieces split at '&' (empty ones skipped), name and
// value split at the first '=', '+' read as a space, percent escapes decoded,
// and the bytes read as UTF-8 with invalid sequences replaced by U+FFFD. The
// reader views `input`, which must outlive it.
class FormPairReader {
 public:
  explicit FormPairReader(std::string_view input) noexcept : rest_(input) {}
  [[nodiscard]] std::optional<FormPair> next();

 private:
  std::string_view rest_;
};

[[nodiscard]] std::vector<FormPair> parse_form_urlencoded(std::string_view input);

// Writes pairs: letters, digits and "*-._" stay, a space becomes '+', every
// other byte becomes %XX in upper case; pairs are joined with '&'.
class FormSerializer {
 public:
  FormSerializer& append(std::string_view name, std::string_view value);
  // The serialization so far; the serializer is empty afterwards.
  [[nodiscard]] std::string finish();

 private:
  std::string out_;
};

[[nodiscard]] std::string serialize_form_urlencoded(const std::vector<FormPair>& pairs);

// Sets the query of `url` to the serialization of `pairs`; no pairs give an
// absent query, as URLSearchParams leaves it.
void set_query_pairs(Url& url, const std::vector<FormPair>& pairs);

}  // namespace zun::url
