// globe-watch's standard streams as the host holds them: input lines, the end of input in any
// state, standard error, a host that stops reading.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "watch_process.h"

namespace {

using namespace std::chrono_literals;
using namespace globetest;
using testsupport::Child;

// Lines on standard input, empty ones and an unterminated last one included, change nothing.
TEST(GlobeWatchInputTest, IgnoresInputLines) {
  Child child = startInBed({"start"});
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 2), (Lines{"untrusted", "globe -1"}));
  EXPECT_TRUE(testsupport::writeInput(child, "\n\nready\nfn-down\n\n"));
  EXPECT_TRUE(testsupport::writeInput(child, std::string(10000, 'x') + "\nlast"));
  EXPECT_EQ(testsupport::readFor(child, 1500ms), "");
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// Standard input already at its end: status 0, at most the first lines, no error text.
TEST(GlobeWatchInputTest, EndsAtOnceWithoutInput) {
  for (const std::string& argv0 : {kWatch, kTestbed}) {
    std::vector<std::string> argv = {argv0};
    if (argv0 == kTestbed) argv = {kTestbed, kKeyboards, kWatch, "start"};
    testsupport::ProcessOptions options;
    options.env = privateHome();
    testsupport::ProcessResult result = testsupport::runProcess(argv, "", options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.err, "");
    std::string untrusted = "untrusted\nglobe -1\n", ready = "ready\nglobe -1\n";
    EXPECT_TRUE(untrusted.starts_with(result.out) || ready.starts_with(result.out)) << result.out;
  }
}

// Standard input closed before the start (not even a pipe): that is its end, status 0.
TEST(GlobeWatchInputTest, EndsWhenStartedWithoutStandardInput) {
  testsupport::ProcessOptions options;
  options.env = privateHome();
  options.bound = kBound;
  testsupport::ProcessResult result =
      testsupport::runProcess({"/bin/sh", "-c", "exec \"$0\" <&-", kWatch}, "", options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
}

// Standard error is /dev/null for the whole run: what GLib prints straight to it while it
// loads (the help text of its debug variables) reaches nobody.
TEST(GlobeWatchInputTest, LibrariesCannotReachStandardError) {
  testsupport::ProcessOptions options;
  options.env = privateHome();
  for (const char* talk : {"G_DEBUG=help", "G_SLICE=help", "G_MESSAGES_DEBUG=all"})
    options.env.push_back(talk);
  Child child = testsupport::startProcess({kWatch}, options);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 2).size(), 2u);
  std::error_code failed;
  std::string fd2 = "/proc/" + std::to_string(child.pid) + "/fd/2";
  EXPECT_EQ(std::filesystem::read_symlink(fd2, failed).string(), "/dev/null");
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// A host that stops reading loses the lines but does not end the watcher: when its input
// ends, the status is still 0.
TEST(GlobeWatchInputTest, OutlivesAClosedOutput) {
  testsupport::ProcessOptions options;
  options.env = privateHome();
  // With SIGPIPE at its default, as a host may start it (this test process ignores it).
  Child child =
      testsupport::startProcess({"/usr/bin/env", "--default-signal=PIPE", kWatch}, options);
  ASSERT_GT(child.pid, 0);
  close(child.out);  // the program prints its first lines after this, before its loop
  child.out = -1;
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// Where no worker thread can be started, the main loop reads the input and still ends at its
// end with status 0.
TEST(GlobeWatchInputTest, EndsWithoutAWorkerThread) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  testsupport::ProcessOptions options;
  options.env = privateHome();
  options.uid = 65534;
  options.gid = 65534;
  // The leak checker of a sanitizer build needs a thread of its own at exit.
  options.env.push_back("ASAN_OPTIONS=detect_leaks=0");
  // One process per user, no thread more: the worker cannot start.
  Child child = testsupport::startProcess({"/usr/bin/prlimit", "--nproc=1", kWatch}, options);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 2).size(), 2u);
  EXPECT_TRUE(testsupport::writeInput(child, "line\n\nlast"));
  EXPECT_EQ(testsupport::readFor(child, 500ms), "");
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// Besides the main thread, only the standard-input worker runs.
TEST(GlobeWatchInputTest, RunsOnTwoThreads) {
  testsupport::ProcessOptions options;
  options.env = privateHome();
  Child child = testsupport::startProcess({kWatch}, options);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 2).size(), 2u);
  int threads = 0;
  std::string tasks = "/proc/" + std::to_string(child.pid) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) threads += entry->d_name[0] != '.';
    closedir(dir);
  }
  EXPECT_EQ(threads, 2);
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

}  // namespace
