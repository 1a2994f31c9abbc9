// Reading physical lines from memory and from files: line ends, folds, long lines, bounds.
#include <gtest/gtest.h>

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

}  // namespace
