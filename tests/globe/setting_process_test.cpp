// globe-watch's setting line against a private settings store: dconf on a private session bus,
// written by `dconf` as another process.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "watch_process.h"

namespace {

using namespace std::chrono_literals;
using namespace globetest;
using testsupport::Child;

// The setting store: globe-watch in a test bed, on a private session bus whose address it
// prints first, and `dconf` writing to the same store. The store's service runs with the
// environment of the bus; the watcher, with `runtime` in front of it (for env).
class GlobeWatchSettingTest : public testing::Test {
 protected:
  void SetUp() override { start({}); }
  void start(const std::vector<std::string>& runtime) {
    env = privateHome();
    testsupport::ProcessOptions options;
    options.env = env;
    std::vector<std::string> argv = {"/usr/bin/dbus-run-session",
                                     "--",
                                     "/bin/sh",
                                     "-c",
                                     "echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec \"$@\" start",
                                     "sh",
                                     "/usr/bin/env"};
    argv.insert(argv.end(), runtime.begin(), runtime.end());
    argv.insert(argv.end(), {kTestbed, kKeyboards, kWatch});
    child = testsupport::startProcess(argv, options);
    std::optional<std::string> address = testsupport::readLine(child, kBound);
    ASSERT_TRUE(address);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + *address);
    EXPECT_EQ(readLines(child, 2), (Lines{"untrusted", "globe -1"}));
  }
  void TearDown() override {
    testsupport::closeInput(child);
    EXPECT_EQ(testsupport::waitExit(child, kBound), 0);
    testsupport::stopProcess(child);
  }
  void write(const std::string& value) {
    testsupport::ProcessOptions options;
    options.env = env;
    testsupport::ProcessResult result = testsupport::runProcess(
        {"/usr/bin/dconf", "write", "/com/apple/HIToolbox/AppleFnUsageType", value}, "", options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  void reset() {
    testsupport::ProcessOptions options;
    options.env = env;
    testsupport::ProcessResult result = testsupport::runProcess(
        {"/usr/bin/dconf", "reset", "/com/apple/HIToolbox/AppleFnUsageType"}, "", options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  std::optional<std::string> next() { return testsupport::readLine(child, kBound); }

  std::vector<std::string> env;
  Child child;
};

// Each value written by another process shows at a following poll: integers of any width in
// full, anything else as -1.
TEST_F(GlobeWatchSettingTest, ReportsWhatOthersWrite) {
  const std::pair<const char*, const char*> kWrites[] = {
      {"2", "globe 2"},
      {"'text'", "globe -1"},
      {"int64 -9223372036854775807", "globe -9223372036854775807"},
      {"2.5", "globe -1"},
      {"uint16 7", "globe 7"},
      {"true", "globe -1"},
      {"0", "globe 0"},
      {"", "globe -1"},  // removed
  };
  for (const auto& [value, line] : kWrites) {
    if (*value)
      write(value);
    else
      reset();
    EXPECT_EQ(next(), std::optional<std::string>(line)) << value;
  }
}

// A value changed and changed back between two polls shows nothing.
TEST_F(GlobeWatchSettingTest, IgnoresAChangeUndoneBetweenPolls) {
  write("1");
  ASSERT_EQ(next(), std::optional<std::string>("globe 1"));
  // A poll has just run; the next one is about 3 seconds away.
  write("5");
  write("1");
  EXPECT_EQ(testsupport::readFor(child, 4500ms), "");
  write("3");
  EXPECT_EQ(next(), std::optional<std::string>("globe 3"));
}

// The watcher's own runtime folder, where the store's reading looks for the flag that the
// service raises after each write: none (GLib then takes another folder), or another one than the
// service's (a host started through su, cron or ssh).
class GlobeWatchRuntimeFolderTest : public GlobeWatchSettingTest,
                                    public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    std::string folder = GetParam();
    if (folder.empty())
      start({"-u", "XDG_RUNTIME_DIR"});
    else
      start({"XDG_RUNTIME_DIR=" + testing::TempDir() + folder});
  }
};

// Each change of the stored value shows, whatever the runtime folder says: the flag never comes
// there, and the reading does not wait for it.
TEST_P(GlobeWatchRuntimeFolderTest, SeesEveryChange) {
  write("2");
  EXPECT_EQ(next(), std::optional<std::string>("globe 2"));
  write("5");
  EXPECT_EQ(next(), std::optional<std::string>("globe 5"));
  reset();
  EXPECT_EQ(next(), std::optional<std::string>("globe -1"));
}

INSTANTIATE_TEST_SUITE_P(Folders, GlobeWatchRuntimeFolderTest,
                         testing::Values("", "globe-elsewhere"),
                         [](const testing::TestParamInfo<const char*>& folder) {
                           return std::string(*folder.param ? "Elsewhere" : "Unset");
                         });

}  // namespace
