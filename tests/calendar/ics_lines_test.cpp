// Reading physical lines from memory and from files: line ends, folds, long lines, bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ics_lines_linux.h"

namespace {

// Each line as its text, "+" when the next one continues it, "!" when it was cut.
std::vector<std::string> allLines(IcsLines& lines) {
  std::vector<std::string> out;
  IcsLine line;
  while (nextLine(lines, line))
    out.push_back(std::string(line.text) + (line.folded ? "+" : "") + (line.cut ? "!" : ""));
  return out;
}

class IcsLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ics-lines-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // The lines of `content` read from a file; false when the file could not be read.
  bool fromFile(const std::string& content, std::vector<std::string>& out,
                size_t* bufferSize = nullptr) {
    std::string path = folder + "/file.ics";
    std::ofstream(path, std::ios::binary) << content;
    return readIcsFile(path, false, [&](IcsLines& lines) {
      out = allLines(lines);
      if (bufferSize) *bufferSize = lines.buffer.size();
    });
  }
  std::string folder;
};

// CR, LF and CRLF end lines alike; a space or tab after any of them continues the line. The
// same from a file, wherever its reads happen to split a line end, a fold or a line.
TEST_F(IcsLinesTest, LineEndsAndFolds) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"A\r\nB\nC\rD", {"A", "B", "C", "D"}},
      {"A\r\n", {"A"}},
      {"A\r\r\nB\n\rC", {"A", "", "B", "", "C"}},
      {"A\r\n B\r\n\tC\r\nD\r E\n F", {"A+", " B+", "\tC", "D+", " E+", " F"}},
      {"\r\n\r\n", {"", ""}},
      {"", {}},
      {"A\r", {"A"}},
      {"\r", {""}},
      // Lines that end or fold on either side of 64 bytes (where the ends of a text at hand are
      // looked for at once), and one past four times that (where memchr takes over).
      {std::string(63, 'a') + "\r\n" + std::string(62, 'b') + "\r\n\tc",
       {std::string(63, 'a'), std::string(62, 'b') + "+", "\tc"}},
      {std::string(64, 'a') + "\n" + std::string(64, 'b') + "\r" + std::string(65, 'c'),
       {std::string(64, 'a'), std::string(64, 'b'), std::string(65, 'c')}},
      {std::string(300, 'a') + "\r\n b\nc", {std::string(300, 'a') + "+", " b", "c"}},
  };
  // The file's first line pads what follows to just around the end of the first read.
  for (const Case& c : cases) {
    IcsLines memory = linesOfText(c.text);
    EXPECT_EQ(allLines(memory), c.lines) << c.text;
    for (size_t before = 65530; before <= 65540; ++before) {
      std::string pad = "X:" + std::string(before - 4, 'p');
      std::vector<std::string> expected = {pad};
      expected.insert(expected.end(), c.lines.begin(), c.lines.end());
      if (!c.text.empty() && (c.text[0] == ' ' || c.text[0] == '\t')) expected[0] += "+";
      std::vector<std::string> read;
      ASSERT_TRUE(fromFile(pad + "\r\n" + c.text, read));
      EXPECT_EQ(read, expected) << c.text << " after " << before;
    }
  }
}

// A text wholly at hand (in memory, or the last read of a file) is read as the lines being read
// from a file are, wherever its lines end: here as the file's lines that the reads around them
// have not reached the end of. Texts of short lines and long ones, of every kind of line end.
TEST_F(IcsLinesTest, LinesAtHandAsLinesRead) {
  std::uint32_t seed = 12345;
  auto random = [&](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  const std::string pad = "X:" + std::string(65530, 'p') + "\r\n";
  const std::string after = "\r\nX:" + std::string(70000, 'q') + "\r\n";
  for (int i = 0; i < 60; ++i) {
    std::string text;
    size_t longest = i % 3 == 0 ? 300 : 40;
    for (size_t size = random(400); text.size() < size;) {
      const char* ends[] = {"\r\n", "\n", "\r", "\r\n ", "\n\t", "\r\r\n", "\r\n\r\n"};
      text += std::string(random(static_cast<std::uint32_t>(longest)), 'a');
      text += ends[random(7)];
    }
    for (const std::string& content : {pad + text + after, pad + text}) {
      IcsLines memory = linesOfText(content);
      std::vector<std::string> read;
      ASSERT_TRUE(fromFile(content, read));
      EXPECT_EQ(read, allLines(memory)) << i;
    }
  }
}

// A line longer than the limit is given cut, and the rest of it is passed over without being
// held: what is kept in memory does not grow with the line.
TEST_F(IcsLinesTest, LongLinesAreCut) {
  std::string longLine(5 * icsPhysicalLineLimit + 123, 'a');
  std::string text = "A\r\n" + longLine + "\r\n fold\r\nB\r" + longLine;
  std::vector<std::string> expected = {"A", std::string(icsPhysicalLineLimit, 'a') + "+!", " fold",
                                       "B", std::string(icsPhysicalLineLimit, 'a') + "!"};
  IcsLines memory = linesOfText(text);
  EXPECT_EQ(allLines(memory), expected);
  std::vector<std::string> read;
  size_t buffer = 0;
  ASSERT_TRUE(fromFile(text, read, &buffer));
  EXPECT_EQ(read, expected);
  EXPECT_LT(buffer, icsPhysicalLineLimit + (size_t{256} << 10));
}

// A small file stays at hand whole after its lines were read; a larger one does not.
TEST_F(IcsLinesTest, WholeText) {
  std::string small = "BEGIN:VEVENT\r\nEND:VEVENT\r\n";
  std::string large;
  while (large.size() < 4 * icsPhysicalLineLimit)
    large += "X-LINE:" + std::string(70, 'x') + "\r\n";
  std::string path = folder + "/file.ics";
  for (const std::string* content : {&small, &large}) {
    std::ofstream(path, std::ios::binary) << *content;
    std::string_view whole = "(not read)";
    ASSERT_TRUE(readIcsFile(path, true, [&](IcsLines& lines) {
      std::vector<std::string> ignored = allLines(lines);
      whole = wholeText(lines);
      EXPECT_EQ(whole.size(), content == &small ? small.size() : 0u);
      EXPECT_TRUE(content == &large || whole == small);
    }));
  }
}

// Files that are not read: missing, no regular file, larger than the limit.
TEST_F(IcsLinesTest, FilesNotRead) {
  std::string path = folder + "/big.ics";
  std::ofstream(path, std::ios::binary) << "BEGIN:VEVENT\r\n";
  std::filesystem::resize_file(path, icsFileSizeLimit + 1);
  bool used = false;
  auto use = [&](IcsLines&) { used = true; };
  EXPECT_FALSE(readIcsFile(path, false, use));
  EXPECT_FALSE(readIcsFile(folder + "/missing.ics", false, use));
  EXPECT_FALSE(readIcsFile(folder, false, use));
  EXPECT_FALSE(used);
}

// The first of two bytes, found sixteen at a time where the processor can: as a byte by byte
// search finds it, wherever it lies in texts shorter and longer than one comparison.
TEST(IcsNamesTest, FindEither) {
  for (size_t size = 0; size <= 40; ++size) {
    for (size_t at = 0; at <= size; ++at) {
      for (char put : {';', ':', '\0', '\xff'}) {
        std::string text(size, 'x');
        if (at < size) text[at] = put;
        if (size > 20) text[size - 1] = ':';
        for (size_t from = 0; from <= size + 1; ++from) {
          size_t expected = std::string_view::npos;
          for (size_t i = from; i < size && expected == std::string_view::npos; ++i)
            if (text[i] == ';' || text[i] == ':') expected = i;
          EXPECT_EQ(icsFindEither(text, from, ';', ':'), expected) << text << " from " << from;
        }
      }
    }
  }
}

// A name compared a word at a time is the name that icsNameOf reads, with the name end of
// icsNameEnd: whatever byte stands anywhere in or after it (a letter of either case, a byte
// that differs from one only in the bit of case, white space or zero bytes before the
// separator, a separator inside it). So is a component compared so.
TEST(IcsNamesTest, NameIsAsNameOf) {
  struct Pattern {
    const char* name;
    IcsNamePattern pattern;
  } patterns[] = {
      {"END", icsNamePattern("END")},
      {"DTSTART", icsNamePattern("DTSTART")},
      {"DURATION", icsNamePattern("DURATION")},
      {"RECURRENCE-ID", icsNamePattern("RECURRENCE-ID")},
      {"TZOFFSETFROM", icsNamePattern("TZOFFSETFROM")},
      {"VCALENDAR", icsNamePattern("VCALENDAR")},
  };
  for (const Pattern& p : patterns) {
    std::string name = p.name;
    std::vector<std::string> lines = {"",
                                      name,
                                      name + " ",
                                      name + ":",
                                      name + " \t:x",
                                      name + std::string(1, '\0') + "\r\x0b;x",
                                      name + " x:y",
                                      name.substr(0, name.size() - 1) + ":x",
                                      name + name + ":x",
                                      "X" + name + ":x",
                                      "BEGIN:" + name,
                                      "BEGIN;X=\"a:b\":" + name + "X"};
    for (size_t at = 0; at < name.size() + 3; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string line = name + "::x";
        line[at] = static_cast<char>(byte);
        lines.push_back(line);
        lines.push_back(line.substr(0, at + 1));
      }
    }
    for (const std::string& line : lines) {
      size_t end = icsNameEnd(line), found = 12345;
      bool is = end != std::string_view::npos && equalsNoCase(icsNameOf(line), name);
      EXPECT_EQ(icsNameIs(line, p.pattern, found), is) << line << " for " << name;
      EXPECT_EQ(found, is ? end : 12345) << line;
      EXPECT_EQ(icsComponentIs(line, end, p.pattern), icsComponentIs(line, name)) << line;
    }
  }
}

}  // namespace
