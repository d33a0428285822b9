/*
 * Reads and writes application/x-www-form-urlencoded pairs. FormPairReader::next takes one
 * '&'-separated piece of its view per call, and decode_component turns each name and value into
 * UTF-8 text; parse_form_urlencoded drains a reader into a vector. FormSerializer builds encoded
 * pairs in one string that finish hands back and clears. serialize_form_urlencoded drives the
 * serializer over a vector, and set_query_pairs stores the result as a URL's query, or no query
 * when there are no pairs.
 */
#include "url/form_urlencoded.h"

#include "url/encode_sets.h"
#include "url/url.h"
#include "url/utf8.h"

namespace zun::url {
namespace {

std::string decode_component(std::string_view in) {
  std::string bytes;
  bytes.reserve(in.size());
  std::size_t run = 0;
  // The loop runs one step past the end so the run after the last '+' is decoded too. Each '+'
  // becomes a space between runs that are decoded apart, so "a+%2B" gives "a", then a space, then
  // a literal "+".
  for (std::size_t i = 0; i <= in.size(); ++i) {
    if (i < in.size() && in[i] != '+') continue;
    detail::append_decoded(bytes, in.substr(run, i - run));
    if (i < in.size()) bytes.push_back(' ');
    run = i + 1;
  }
  // Decoded escapes can form invalid UTF-8 (for example "%FF"); only then is a replaced copy
  // built.
  if (detail::is_valid_utf8(bytes)) return bytes;
  std::string text;
  detail::append_utf8_replacing(text, bytes);
  return text;
}

}  // namespace

std::optional<FormPair> FormPairReader::next() {
  while (!rest_.empty()) {
    const std::size_t amp = rest_.find('&');
    const std::string_view piece = rest_.substr(0, amp);
    // rest_ moves on before an empty piece is skipped, so "a&&b" yields two pairs and the loop
    // ends once rest_ is empty.
    rest_ = amp == std::string_view::npos ? std::string_view() : rest_.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    return FormPair{decode_component(name), decode_component(value)};
  }
  return std::nullopt;
}

std::vector<FormPair> parse_form_urlencoded(std::string_view input) {
  std::vector<FormPair> pairs;
  FormPairReader reader(input);
  while (auto pair = reader.next()) pairs.push_back(std::move(*pair));
  return pairs;
}

namespace {

void append_form_encoded(std::string& out, std::string_view in) {
  for (char c : in) {
    const auto b = static_cast<unsigned char>(c);
    if (c == ' ') out.push_back('+');
    else if (detail::kFormSet[b]) detail::append_encoded_byte(out, b);
    else out.push_back(c);
  }
}

}  // namespace

FormSerializer& FormSerializer::append(std::string_view name, std::string_view value) {
  if (!out_.empty()) out_.push_back('&');
  append_form_encoded(out_, name);
  out_.push_back('=');
  append_form_encoded(out_, value);
  return *this;
}

std::string FormSerializer::finish() { return std::exchange(out_, std::string()); }

std::string serialize_form_urlencoded(const std::vector<FormPair>& pairs) {
  FormSerializer serializer;
  for (const auto& [name, value] : pairs) serializer.append(name, value);
  return serializer.finish();
}

void set_query_pairs(Url& url, const std::vector<FormPair>& pairs) {
  if (pairs.empty()) {
    url.set_query(std::nullopt);
    return;
  }
  url.set_query(serialize_form_urlencoded(pairs));
}

}  // namespace zun::url
