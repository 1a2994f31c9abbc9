#include "text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::string repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct ClipCase {
  std::optional<std::string> text;
  std::size_t limit;
  std::string clipped;
};

// Control characters become one space each, white space goes at both ends only, and the cut
// keeps the first `limit` characters without trimming again.
TEST(ClipTest, CleansTrimsAndCuts) {
  const std::string flag = "\U0001F1E9\U0001F1EA";  // two code points, one character
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const ClipCase cases[] = {
      {std::nullopt, 80, ""},
      {"", 80, ""},
      {" \t Team\nmeeting \t ", 80, "Team meeting"},
      {"a\r\nb", 80, "a  b"},
      {" \t\r\n\x01 ", 80, ""},
      {"\u00A0\u2003\u2028\u2029\u0085x\u3000", 80, "x"},
      {"a\x7f\u0080\u009f", 80, "a\x7f\u0080\u009f"},
      {"\u200Bx\u200B", 80, "\u200Bx\u200B"},  // a zero-width space is no white space (Cf)
      {repeat("a", 80), 80, repeat("a", 80)},
      {repeat("a", 81), 80, repeat("a", 80)},
      {repeat("a", 79) + " bc", 80, repeat("a", 79) + " "},
      {repeat(flag, 81), 80, repeat(flag, 80)},
      {repeat(family, 3), 2, repeat(family, 2)},
      {"e\u0301e\u0301", 1, "e\u0301"},
      {"abc", 0, ""},
      {"a\xFF"
       "b",
       80, "a\uFFFDb"},
      {"\0a\0"s, 80, "a"},
  };
  for (const ClipCase& c : cases) {
    EXPECT_EQ(clip(c.text, c.limit), c.clipped) << c.text.value_or("(absent)");
  }
}

// Hex code points separated by "÷" (break) and "×" (no break), as the Unicode test file has it.
struct BreakCase {
  std::string text;
  std::vector<std::size_t> boundaries;  // byte offsets of each character's end
  std::string line;
};

void appendUTF8(std::string& text, unsigned long point) {
  if (point < 0x80) {
    text += static_cast<char>(point);
  } else if (point < 0x800) {
    text += static_cast<char>(0xC0 | (point >> 6));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    text += static_cast<char>(0xE0 | (point >> 12));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (point >> 18));
    text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  }
}

std::vector<BreakCase> readBreakTests(const char* path) {
  std::vector<BreakCase> cases;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::string body = line.substr(0, line.find('#'));
    if (body.find("\u00F7") == std::string::npos) continue;
    BreakCase c;
    c.line = line;
    std::istringstream tokens(body);
    std::string token;
    bool first = true;
    while (tokens >> token) {
      if (token == "\u00F7") {
        if (!first) c.boundaries.push_back(c.text.size());
      } else if (token != "\u00D7") {
        appendUTF8(c.text, std::stoul(token, nullptr, 16));
      }
      first = false;
    }
    cases.push_back(c);
  }
  return cases;
}

// Characters are extended grapheme clusters exactly as the Unicode consortium's test data
// breaks them; every prefix ends where the data says.
TEST(CharacterTest, BreaksLikeTheUnicodeTestData) {
  std::vector<BreakCase> cases = readBreakTests(GRAPHEME_BREAK_TEST);
  ASSERT_GT(cases.size(), 500u) << "missing " << GRAPHEME_BREAK_TEST;
  for (const BreakCase& c : cases) {
    EXPECT_EQ(characterCount(c.text), c.boundaries.size()) << c.line;
    for (std::size_t k = 0; k <= c.boundaries.size(); ++k) {
      std::size_t expected = k == 0 ? 0 : c.boundaries[k - 1];
      EXPECT_EQ(firstCharacters(c.text, k).size(), expected) << c.line << " k=" << k;
    }
  }
}

}  // namespace
