#include "json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct WriteCase {
  std::string text;
  std::string written;
};

// Texts are written as the macOS writer writes them: "\/" for a solidus, short escapes for
// \b \f \n \r \t, \u00xx for other control characters, raw UTF-8 beyond ASCII, U+007F raw.
TEST(WriteJSONTest, EscapesTextsLikeTheSystemWriter) {
  const WriteCase cases[] = {
      {"plain", R"("plain")"},
      {"a/b", R"("a\/b")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\x01\x1f\x0b"s + '\0', R"("\u0001\u001f\u000b\u0000")"},
      {"\x7f", "\"\x7f\""},
      {"\u00e9\u2028\U0001F600", "\"\u00e9\u2028\U0001F600\""},
  };
  for (const WriteCase& c : cases) EXPECT_EQ(writeJSON(Json(c.text)), c.written) << c.text;
}

// Ill-formed UTF-8 becomes U+FFFD, one per maximal ill-formed subpart, so the text stays JSON.
TEST(WriteJSONTest, ReplacesIllFormedUTF8) {
  const WriteCase cases[] = {
      {"a\xFF"
       "b",
       "\"a\uFFFDb\""},
      {"\xC0\xAF", "\"\uFFFD\uFFFD\""},                      // overlong solidus
      {"\xED\xA0\x80", "\"\uFFFD\uFFFD\uFFFD\""},            // a surrogate
      {"\xF4\x90\x80\x80", "\"\uFFFD\uFFFD\uFFFD\uFFFD\""},  // past U+10FFFF
      {"\xE2\x82", "\"\uFFFD\""},                            // truncated at the end
      {"\xE2\x82"
       "x",
       "\"\uFFFDx\""},
      {"\xF0\x9F\x98", "\"\uFFFD\""},
      {"\x80\x80", "\"\uFFFD\uFFFD\""},
  };
  for (const WriteCase& c : cases) {
    std::string written = writeJSON(Json(c.text));
    EXPECT_EQ(written, c.written);
    EXPECT_TRUE(nlohmann::json::accept(written)) << written;
  }
}

// Objects and arrays are compact, keys in the order added, no line feed after the end.
TEST(WriteJSONTest, WritesCompactObjects) {
  Json object = Json::object();
  object["ok"] = true;
  object["authorization"] = "full";
  object["calendars"] = Json::array({Json::object({{"id", "a/b"}})});
  object["events"] = Json::array();
  object["allDay"] = false;
  EXPECT_EQ(
      writeJSON(object),
      R"({"ok":true,"authorization":"full","calendars":[{"id":"a\/b"}],"events":[],"allDay":false})");
}

}  // namespace
