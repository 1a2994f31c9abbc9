// Running the built programs as child processes, with pipes on their standard streams.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ProcessOptions {
  // "NAME=value" sets a variable, "NAME" alone removes it; applied over this process's environment.
  std::vector<std::string> env;
  // Run as this user and group (the tests may run as root, which reads everything).
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
  // Give up and kill the child after this long; a test waits generously, it does not time.
  std::chrono::milliseconds bound{std::chrono::minutes(2)};
};

struct ProcessResult {
  std::string out;
  std::string err;
  int exitCode = -1;    // the exit status, or -1 when the child did not exit normally
  int signal = 0;       // the signal that ended the child, if any
  bool timedOut = false;
};

// Runs argv[0] with `input` on its standard input (closed after it), collects both output
// streams to their end and waits for the exit.
ProcessResult runProcess(const std::vector<std::string>& argv, std::string_view input,
                         const ProcessOptions& options = {});

// A long-running child: lines are read from its standard output as they come.
struct Child {
  pid_t pid = -1;
  int in = -1;   // write end of its standard input
  int out = -1;  // read end of its standard output
  int err = -1;  // read end of its standard error
  std::string pending;  // output read past the last returned line
  std::string errText;  // everything read from standard error so far
};

// Starts a child; on failure pid stays -1.
Child startProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
// The next line of standard output without its line feed, or none when the output ends or
// nothing complete arrives within `bound`.
std::optional<std::string> readLine(Child& child, std::chrono::milliseconds bound);
// Everything that arrives on standard output within `bound`, or up to its end.
std::string readFor(Child& child, std::chrono::milliseconds bound);
// Writes text to the child's standard input; false when the pipe is closed.
bool writeInput(Child& child, std::string_view text);
// Closes the child's standard input.
void closeInput(Child& child);
// Waits for the child to end within `bound`; the exit status, -1 for a signal or time-out
// (a child still running then is killed). Reads what is left of standard error into errText.
int waitExit(Child& child, std::chrono::milliseconds bound);
// Kills and reaps the child if it is still running.
void stopProcess(Child& child);

}  // namespace testsupport
