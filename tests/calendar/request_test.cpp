#include "request.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct DecodeCase {
  std::string input;
  bool decodes;
};

// Anything but one object with a string "cmd" and well-typed optional fields fails to decode.
TEST(DecodeRequestTest, AcceptsAndRejectsByTheDecodingRules) {
  const DecodeCase cases[] = {
      {"", false},
      {"   ", false},
      {"not json", false},
      {"[]", false},
      {"[{\"cmd\":\"status\"}]", false},
      {"\"status\"", false},
      {"3", false},
      {"true", false},
      {"null", false},
      {"{}", false},
      {"{\"cmd\":null}", false},
      {"{\"cmd\":3}", false},
      {"{\"cmd\":[\"status\"]}", false},
      {"{\"cmd\":{}}", false},
      {"{\"Cmd\":\"status\"}", false},
      {"{\"cmd\":\"status\"", false},
      {"{\"cmd\":\"status\"} {}", false},
      {"{\"cmd\":\"status\",}", false},
      {"{\"cmd\":\"status\",\"start\":5}", false},
      {"{\"cmd\":\"status\",\"end\":true}", false},
      {"{\"cmd\":\"status\",\"start\":[]}", false},
      {"{\"cmd\":\"status\",\"calendarIds\":\"a\"}", false},
      {"{\"cmd\":\"status\",\"calendarIds\":{}}", false},
      {"{\"cmd\":\"status\",\"calendarIds\":[\"a\",null]}", false},
      {"{\"cmd\":\"status\",\"calendarIds\":[1]}", false},
      {"{\"cmd\":\"status\",\"calendarIds\":[[\"a\"]]}", false},
      {"{\"cmd\":\"status\",\"calendarIds\":[{}]}", false},
      {"{\"cmd\":\"st\xFFtus\"}", false},
      {"{\"cmd\":\"status\"}\0"s, false},
      {"{\"cmd\":\"sta\0tus\"}"s, false},
      {"{\"cmd\":\"status\"}", true},
      {"\xEF\xBB\xBF{\"cmd\":\"status\"}", true},
      {" \n{ \"cmd\" : \"status\" }\n", true},
      {"{\"cmd\":\"\"}", true},
      {"{\"cmd\":\"status\",\"start\":null,\"end\":null,\"calendarIds\":null}", true},
      {"{\"cmd\":\"status\",\"other\":[1,{\"a\":null}],\"x\":3.5,\"y\":false}", true},
      {"{\"cmd\":\"status\",\"nested\":{\"start\":5,\"calendarIds\":[null]}}", true},
      {"{\"cmd\":\"status\",\"calendarIds\":[]}", true},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decodeRequest(c.input).has_value(), c.decodes) << c.input;
  }
}

// The fields are taken unchanged: no trimming, order and duplicates of the list kept.
TEST(DecodeRequestTest, KeepsFieldsUnchanged) {
  auto request = decodeRequest(
      R"({"calendarIds":["b","","b","a\/c"],"end":" 2024-03-05 ","cmd":" status","start":"x"})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->cmd, " status");
  EXPECT_EQ(request->start, "x");
  EXPECT_EQ(request->end, " 2024-03-05 ");
  EXPECT_EQ(request->calendarIds, (std::vector<std::string>{"b", "", "b", "a/c"}));
}

// Absent and null keys give absent fields, not empty ones.
TEST(DecodeRequestTest, AbsentAndNullKeysGiveAbsentFields) {
  for (const char* input :
       {R"({"cmd":"events"})", R"({"cmd":"events","start":null,"end":null,"calendarIds":null})"}) {
    auto request = decodeRequest(input);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->start);
    EXPECT_FALSE(request->end);
    EXPECT_FALSE(request->calendarIds);
  }
}

// When a key occurs more than once, its last occurrence counts, whatever the earlier ones held.
TEST(DecodeRequestTest, LastOccurrenceOfAKeyCounts) {
  auto request =
      decodeRequest(R"({"cmd":5,"cmd":"status","start":"a","start":null,"end":1,"end":"e",)"
                    R"("calendarIds":[null],"calendarIds":["x"],"calendarIds":["y","z"]})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->cmd, "status");
  EXPECT_FALSE(request->start);
  EXPECT_EQ(request->end, "e");
  EXPECT_EQ(request->calendarIds, (std::vector<std::string>{"y", "z"}));
  EXPECT_FALSE(decodeRequest(R"({"cmd":"status","cmd":null})"));
  EXPECT_FALSE(decodeRequest(R"({"cmd":"status","calendarIds":["x"],"calendarIds":[2]})"));
}

// Escapes and characters beyond ASCII decode to their UTF-8 text; NUL may come escaped.
TEST(DecodeRequestTest, DecodesEscapes) {
  auto request =
      decodeRequest(R"({"cmd":"st\u0061tus","calendarIds":["\ud83c\udde9\u00e9\u0000"]})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->cmd, "status");
  EXPECT_EQ(request->calendarIds->at(0), "\U0001F1E9\u00E9"s + '\0');
  EXPECT_FALSE(decodeRequest(R"({"cmd":"\ud83c"})"));
}

// Nesting a million deep costs no stack, inside an ignored key or at the top.
TEST(DecodeRequestTest, DeepNestingNeitherCrashesNorDecodesWrongly) {
  const std::size_t depth = 1000000;
  std::string deep = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_TRUE(decodeRequest("{\"cmd\":\"status\",\"deep\":" + deep + "}"));
  EXPECT_FALSE(decodeRequest(deep));
  EXPECT_FALSE(decodeRequest("{\"cmd\":\"status\",\"deep\":" + std::string(depth, '[')));
  std::string objects;
  for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
  EXPECT_FALSE(decodeRequest(objects));
}

}  // namespace
