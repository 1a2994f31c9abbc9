// Running the real calendar-reader against calendar folders made for one test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "process.h"

// The uid and gid of "nobody": the tests run as root in CI, and root reads every folder.
inline constexpr unsigned nobody = 65534;

// Runs calendar-reader with `input` on its standard input and XDG_DATA_HOME set to
// `dataHome`, as "nobody" when `unprivileged`.
testsupport::ProcessResult runReader(std::string_view input, const std::string& dataHome,
                                     bool unprivileged = false);

// Checks the contract of every run: exit status 0, nothing on standard error, and exactly one
// JSON object on standard output with no line feed after it.
void expectCleanAnswer(const testsupport::ProcessResult& result);

// A fresh folder under the temporary folder, open for every user to read, removed afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Creates the file (and the folders above it) under the temporary folder.
  void writeFile(const std::string& relative, std::string_view content) const;
  void makeFolder(const std::string& relative) const;
  std::string path(const std::string& relative) const { return folder + "/" + relative; }

  std::string folder;
};
