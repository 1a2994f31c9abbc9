#include "reader_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace {

std::string copyFolder;

void removeCopy() {
  std::error_code ignored;
  std::filesystem::remove_all(copyFolder, ignored);
}

// A copy of the program in a folder that every user can reach: the build tree may lie in a
// folder closed to others (a clone in /root), and "nobody" must still be able to start it.
std::string readerForEveryone() {
  if (copyFolder.empty()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "calendar-reader-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return CALENDAR_READER;
    copyFolder = pattern;
    std::atexit(removeCopy);
    chmod(copyFolder.c_str(), 0755);
    std::error_code failed;
    std::filesystem::copy_file(CALENDAR_READER, copyFolder + "/calendar-reader", failed);
    chmod((copyFolder + "/calendar-reader").c_str(), 0755);
  }
  return copyFolder + "/calendar-reader";
}

}  // namespace

testsupport::ProcessResult runReader(std::string_view input, const std::string& dataHome,
                                     bool unprivileged) {
  testsupport::ProcessOptions options;
  options.env = {"XDG_DATA_HOME=" + dataHome};
  if (!unprivileged) return testsupport::runProcess({CALENDAR_READER}, input, options);
  options.uid = nobody;
  options.gid = nobody;
  return testsupport::runProcess({readerForEveryone()}, input, options);
}

void expectCleanAnswer(const testsupport::ProcessResult& result) {
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.signal, 0);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.err, "");
  ASSERT_FALSE(result.out.empty());
  EXPECT_EQ(result.out.front(), '{');
  EXPECT_EQ(result.out.back(), '}');
  EXPECT_TRUE(nlohmann::json::accept(result.out)) << result.out;
}

void TempFolderTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "calendar-test-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(pattern.data()));
  folder = pattern;
  // The unprivileged runs must be able to reach the folders inside.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

void TempFolderTest::TearDown() {
  std::error_code ignored;
  // Folders a test closed to others are opened again so that they can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           folder, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(folder, ignored);
}

void TempFolderTest::makeFolder(const std::string& relative) const {
  std::filesystem::create_directories(path(relative));
}

void TempFolderTest::writeFile(const std::string& relative, std::string_view content) const {
  std::filesystem::path file = path(relative);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}
