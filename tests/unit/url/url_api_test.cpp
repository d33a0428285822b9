// The getters, setters and pair reader/writer that the shell builds on.
#include <gtest/gtest.h>

#include <string>

#include "url/form_urlencoded.h"
#include "url/url.h"

namespace zun::url {
namespace {

Url must_parse(std::string_view text) {
  auto url = parse(text);
  EXPECT_TRUE(url.has_value()) << text;
  return url.value_or(*parse("about:blank"));
}

TEST(UrlGetters, AbsentAndEmptyComponentsDiffer) {
  const Url bare = must_parse("https://h/p");
  EXPECT_FALSE(bare.query().has_value());
  EXPECT_FALSE(bare.fragment().has_value());
  const Url empty = must_parse("https://h/p?#");
  EXPECT_EQ(empty.query(), "");
  EXPECT_EQ(empty.fragment(), "");

  const Url file = must_parse("file:///x");
  EXPECT_TRUE(file.has_host());
  EXPECT_EQ(file.host(), "");
  const Url opaque = must_parse("tnwzun:opaque");
  EXPECT_FALSE(opaque.has_host());
  EXPECT_TRUE(opaque.has_opaque_path());
  EXPECT_EQ(opaque.path(), "opaque");
}

TEST(UrlGetters, ComponentsOfAFullUrl) {
  const Url u = must_parse("HTTPS://us%65r:p@ss@App.Lumeno.EXAMPLE:8443/a/./b/../c?x=1#frag");
  EXPECT_EQ(u.href(), "https://us%65r:p%40ss@app.lumeno.example:8443/a/c?x=1#frag");
  EXPECT_EQ(u.scheme(), "https");
  EXPECT_EQ(u.username(), "us%65r");
  EXPECT_EQ(u.password(), "p%40ss");
  EXPECT_EQ(u.host(), "app.lumeno.example");
  EXPECT_EQ(u.port(), 8443);
  EXPECT_EQ(u.path(), "/a/c");
  EXPECT_EQ(u.query(), "x=1");
  EXPECT_EQ(u.fragment(), "frag");
  EXPECT_EQ(u.origin(), "https://app.lumeno.example:8443");
  EXPECT_EQ(must_parse("https://h:443/").port(), std::nullopt);
}

TEST(UrlGetters, LinkSchemeHostsKeepTheirCase) {
  const Url link = must_parse("zun://Activity?slug=a");
  EXPECT_EQ(link.host(), "Activity");
  EXPECT_EQ(link.path(), "");
  EXPECT_EQ(link.origin(), "null");
}

TEST(UrlOrigin, SerializationByScheme) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://h:80/", "http://h"},
      {"wss://[::1]:9/", "wss://[::1]:9"},
      {"blob:https://app.lumeno.example/uuid", "https://app.lumeno.example"},
      {"blob:ftp://h/x", "null"},
      {"file:///C:/x", "null"},
      {"data:text/plain,x", "null"},
  };
  for (const auto& [input, origin] : cases) EXPECT_EQ(must_parse(input).origin(), origin) << input;
}

TEST(UrlParse, BadInputFailsOrIsReplaced) {
  EXPECT_FALSE(parse(std::string_view("http://a\0b/", 11)).has_value());
  EXPECT_FALSE(parse("http://[::1/").has_value());
  EXPECT_FALSE(parse("").has_value());
  EXPECT_FALSE(parse("relative/only").has_value());
  // Invalid UTF-8 reads as U+FFFD.
  EXPECT_EQ(must_parse("https://h/\xFF").path(), "/%EF%BF%BD");
  EXPECT_FALSE(parse("https://\xFF.com/").has_value());
}

TEST(UrlSetPath, ParsesAsAPathAndKeepsTheRest) {
  Url u = must_parse("https://h/a?q#f");
  u.set_path("/x/../y z?#");
  EXPECT_EQ(u.href(), "https://h/y%20z%3F%23?q#f");
  EXPECT_EQ(u.query(), "q");
  EXPECT_EQ(u.fragment(), "f");

  Url hostless = must_parse("tnwzun:/a");
  hostless.set_path("//x");
  EXPECT_EQ(hostless.href(), "tnwzun:/.//x");
  EXPECT_EQ(hostless.path(), "//x");
  hostless.set_path("/y");
  EXPECT_EQ(hostless.href(), "tnwzun:/y");

  Url opaque = must_parse("tnwzun:opaque");
  opaque.set_path("/other");
  EXPECT_EQ(opaque.href(), "tnwzun:opaque");
}

TEST(UrlSetQuery, StoresTextAndKeepsFragment) {
  Url u = must_parse("https://h/p?old#f");
  u.set_query("a=1&b=%2F");
  EXPECT_EQ(u.href(), "https://h/p?a=1&b=%2F#f");
  u.set_query("x#y");  // a '#' cannot end the query early
  EXPECT_EQ(u.query(), "x%23y");
  EXPECT_EQ(parse(u.href())->href(), u.href());
  u.set_query(std::nullopt);
  EXPECT_EQ(u.href(), "https://h/p#f");
}

TEST(FormUrlencoded, ReaderDecodesPairs) {
  const std::vector<FormPair> expected = {
      {"a", "b=c"}, {"d e", "f"}, {"", "x"}, {"g", ""}, {"%zz", "A%"}, {"\xEF\xBF\xBD", "\xEF\xBB\xBFz"}};
  EXPECT_EQ(parse_form_urlencoded("a=b=c&&d+e=f&=x&g&%zz=%41%&%FF=%EF%BB%BFz&"), expected);

  FormPairReader reader("callbackUrl=%2Fapi&callbackUrl=second");
  EXPECT_EQ(reader.next(), FormPair("callbackUrl", "/api"));
  EXPECT_EQ(reader.next(), FormPair("callbackUrl", "second"));
  EXPECT_EQ(reader.next(), std::nullopt);
}

TEST(FormUrlencoded, SerializerEncodesAllButTheSafeBytes) {
  FormSerializer writer;
  writer.append("a b", "*-._~!").append("\xC3\xA4", "=&+");
  EXPECT_EQ(writer.finish(), "a+b=*-._%7E%21&%C3%A4=%3D%26%2B");

  Url u = must_parse("zun://activity#x");
  set_query_pairs(u, {{"slug", "a b"}, {"scope", "t/1"}});
  EXPECT_EQ(u.href(), "zun://activity?slug=a+b&scope=t%2F1#x");
  set_query_pairs(u, {});
  EXPECT_EQ(u.href(), "zun://activity#x");
}

}  // namespace
}  // namespace zun::url
