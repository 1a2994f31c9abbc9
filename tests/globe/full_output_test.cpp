// globe-watch with a host that has stopped reading: its standard output is full and the watcher
// waits in the write of a line. The end of standard input still ends it, with status 0, and
// what the pipe holds afterwards is what it held before, without any part of the waiting line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "watch_process.h"

namespace {

using namespace std::chrono_literals;
using namespace globetest;
using testsupport::Child;

// Opens the pipe that `reader` reads, through the standard output of `pid`: a file of its own,
// non-blocking, so that the program's end keeps its mode. Waits for the child to have set up its
// standard output. -1 when that does not come.
int openOutput(pid_t pid, int reader) {
  struct stat pipe {};
  if (fstat(reader, &pipe) != 0) return -1;
  std::string path = "/proc/" + std::to_string(pid) + "/fd/1";
  for (auto end = std::chrono::steady_clock::now() + kBound; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(10ms)) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (fd >= 0 && fstat(fd, &opened) == 0 && opened.st_ino == pipe.st_ino &&
        opened.st_dev == pipe.st_dev)
      return fd;
    if (fd >= 0) close(fd);
  }
  return -1;
}

// Fills the pipe on the standard output of `pid`, which `reader` reads, until not one byte more
// fits; the bytes written, or -1.
long fillOutput(pid_t pid, int reader) {
  int fd = openOutput(pid, reader);
  if (fd < 0) return -1;
  long total = 0;
  const std::string block(4096, 'f');
  // Whole pages first, then single bytes into what is left of the last one.
  for (size_t size : {block.size(), size_t{1}}) {
    ssize_t n;
    while ((n = write(fd, block.data(), size)) > 0) total += n;
  }
  close(fd);
  return total;
}

// True once the main thread of `pid` waits in a write to standard output (fd 1).
bool heldInWrite(pid_t pid) {
  std::string expected = std::to_string(SYS_write) + " 0x1 ";
  for (auto end = std::chrono::steady_clock::now() + kBound; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(10ms)) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    std::string call;
    std::getline(file, call);
    if (call.starts_with(expected)) return true;
  }
  return false;
}

// Closes standard input of the held watcher `pid` and expects the end with status 0, after
// which the pipe holds exactly the `filled` bytes.
void expectEndWhileHeld(Child& child, pid_t pid, long filled) {
  ASSERT_GT(filled, 0);
  ASSERT_TRUE(heldInWrite(pid));
  testsupport::closeInput(child);
  EXPECT_EQ(testsupport::waitExit(child, kBound), 0);
  std::string left = testsupport::readFor(child, kBound);
  EXPECT_EQ(left.size(), static_cast<size_t>(filled));
  EXPECT_EQ(left.find_first_not_of('f'), std::string::npos)
      << left.substr(left.find_first_not_of('f'));
}

struct StartCase {
  const char* name;
  bool worker;  // false: as a user allowed no second thread, so no worker can start
};

// Held in the write of its very first line, with the input worker and without one (the main loop
// reads the input itself then).
TEST(GlobeWatchFullOutputTest, EndsWhenHeldInTheFirstLine) {
  for (StartCase test : {StartCase{"Worker", true}, StartCase{"NoWorker", false}}) {
    SCOPED_TRACE(test.name);
    testsupport::ProcessOptions options;
    options.env = privateHome();
    std::string program = "exec \"$0\"";
    if (!test.worker) {
      if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
      options.uid = 65534;
      options.gid = 65534;
      options.env.push_back("ASAN_OPTIONS=detect_leaks=0");  // the leak checker needs a thread
      program = "exec /usr/bin/prlimit --nproc=1 \"$0\"";
    }
    // The shell waits for one input line before it becomes the watcher: the output is full by
    // then.
    Child child =
        testsupport::startProcess({"/bin/sh", "-c", "read line; " + program, kWatch}, options);
    ASSERT_GT(child.pid, 0);
    long filled = fillOutput(child.pid, child.out);
    EXPECT_TRUE(testsupport::writeInput(child, "go\n"));
    expectEndWhileHeld(child, child.pid, filled);
    testsupport::stopProcess(child);
  }
}

// Held in the write of a setting line, in its loop: the setting changed after the host stopped
// reading.
TEST(GlobeWatchFullOutputTest, EndsWhenHeldInALaterLine) {
  std::vector<std::string> env = privateHome();
  testsupport::ProcessOptions options;
  options.env = env;
  Child child = testsupport::startProcess(
      {"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c",
       "echo \"$DBUS_SESSION_BUS_ADDRESS\"; echo $$; exec \"$0\"", kWatch},
      options);
  ASSERT_GT(child.pid, 0);
  std::optional<std::string> address = testsupport::readLine(child, kBound);
  std::optional<std::string> pid = testsupport::readLine(child, kBound);
  ASSERT_TRUE(address && pid);
  EXPECT_EQ(readLines(child, 2).size(), 2u);  // "untrusted" or "ready", then "globe -1"
  pid_t watcher = static_cast<pid_t>(std::stol(*pid));
  long filled = fillOutput(watcher, child.out);
  testsupport::ProcessOptions writer;
  writer.env = env;
  writer.env.push_back("DBUS_SESSION_BUS_ADDRESS=" + *address);
  testsupport::ProcessResult written = testsupport::runProcess(
      {"/usr/bin/dconf", "write", "/com/apple/HIToolbox/AppleFnUsageType", "2"}, "", writer);
  EXPECT_EQ(written.exitCode, 0) << written.err;
  expectEndWhileHeld(child, watcher, filled);
  testsupport::stopProcess(child);
}

}  // namespace
