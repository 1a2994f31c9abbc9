/*
 * Runs programs as child processes with three pipes, using fork, execve and poll. startProcess
 * makes the pipes and the child, and runProcess builds on it to feed input and collect both
 * outputs in one call. A longer conversation goes through a Child, whose unread output waits in
 * pending between calls. A descriptor of -1 stands for a closed end and a pid of -1 for a child
 * that never started or is already reaped, which lets stopProcess follow any of the other calls.
 */
#include "process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Changes apply in order over a map keyed by name, so a later one wins: "A=1" followed by "A"
// leaves A unset. The name ends at the first '=', so "X=a=b" sets X to "a=b".
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string_view::npos) vars[std::string(entry.substr(0, eq))] = entry.substr(eq + 1);
  }
  for (const std::string& change : changes) {
    size_t eq = change.find('=');
    if (eq == std::string::npos)
      vars.erase(change);
    else
      vars[change.substr(0, eq)] = change.substr(eq + 1);
  }
  std::vector<std::string> result;
  for (auto& [name, value] : vars) result.push_back(name + "=" + value);
  return result;
}

// Clamped at 0 because poll takes a negative time-out as no time-out and would wait forever.
int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads what is available from fd into text; false at end of stream or on an error.
bool drain(int fd, std::string& text) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The pipe is empty for now but still open. This exit depends on O_NONBLOCK, which
    // startProcess sets; on a blocking descriptor the loop would stay in read.
    if (n < 0 && errno == EAGAIN) return true;
    return false;
  }
}

// A pipe whose ends are closed on exec; in one step where the system offers it (not on macOS).
bool openPipe(int fds[2]) {
#ifdef __linux__
  // Without close on exec, a child started later would inherit these ends, and a write end held
  // there would keep a reader from seeing the end of the stream.
  return pipe2(fds, O_CLOEXEC) == 0;
#else
  if (pipe(fds) != 0) return false;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  return true;
#endif
}

// The reset to -1 makes a second call harmless, and poll skips an entry with a negative
// descriptor.
void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

Child startProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  // Writing to a child that has closed its input then fails with EPIPE instead of killing this
  // process. The setting is process-wide and passes through execve to the child.
  signal(SIGPIPE, SIG_IGN);
  Child child;
  int in[2], out[2], err[2];
  if (!openPipe(in)) return child;
  if (!openPipe(out)) return child;
  if (!openPipe(err)) return child;

  // Everything the child needs is prepared before fork: only system calls run after it.
  std::vector<std::string> env = childEnvironment(options.env);
  std::vector<char*> envp, args;
  // envp and args point into the strings of env and argCopy, so neither vector may change before
  // execve.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (auto& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);

#ifdef __linux__
  pid_t parent = getpid();
#endif
  pid_t pid = fork();
  if (pid == 0) {
    // The copies made by dup2 do not carry the close-on-exec flag, so 0, 1 and 2 survive execve
    // while the original pipe ends close.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Groups go before the user, since a process that has given up root may no longer change them.
    // A failure ends the child with 126 rather than running the program with the wrong rights.
    if (options.gid) {
      if (setgroups(0, nullptr) != 0 || setgid(*options.gid) != 0) _exit(126);
    }
    if (options.uid && setuid(*options.uid) != 0) _exit(126);
#ifdef __linux__
    // A test that is killed takes its children with it (daemons included), so that none
    // outlives the run; a child whose test is gone already ends at once. After the change of
    // user, which would clear it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
#endif
    // There is no PATH search, so argv[0] must be a path. When this fails, the caller still gets a
    // valid pid and sees exit status 127; _exit avoids flushing stdio buffers copied from the
    // parent.
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // The parent must drop the child's ends: with its own copy of out[1] or err[1] open, it would
  // never see those streams end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return child;
  }
  child.pid = pid;
  child.in = in[1];
  child.out = out[0];
  child.err = err[0];
  // This affects the parent's read ends alone; the child's write ends are separate open files and
  // stay blocking.
  fcntl(child.out, F_SETFL, O_NONBLOCK);
  fcntl(child.err, F_SETFL, O_NONBLOCK);
  return child;
}

bool writeInput(Child& child, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(child.in, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void closeInput(Child& child) {
  closeFd(child.in);
}

std::optional<std::string> readLine(Child& child, std::chrono::milliseconds bound) {
  Clock::time_point deadline = Clock::now() + bound;
  for (;;) {
    // Buffered text is searched before polling, so "a\nb\nc" read at once gives "a", then "b" on
    // the next call without waiting, while "c" stays in pending.
    size_t newline = child.pending.find('\n');
    if (newline != std::string::npos) {
      std::string line = child.pending.substr(0, newline);
      child.pending.erase(0, newline + 1);
      return line;
    }
    if (child.out < 0) return std::nullopt;
    pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    int ready = poll(fds, child.err >= 0 ? 2 : 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    // Standard error is emptied here too, or a child that fills that pipe would block before
    // finishing its line.
    if (child.err >= 0 && fds[1].revents && !drain(child.err, child.errText)) closeFd(child.err);
    // After the output closes, the loop goes round once more, so a complete line that came with
    // the end is still returned.
    if (fds[0].revents && !drain(child.out, child.pending)) closeFd(child.out);
  }
}

std::string readFor(Child& child, std::chrono::milliseconds bound) {
  Clock::time_point deadline = Clock::now() + bound;
  while (child.out >= 0) {
    pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    // With a bound of 0, poll returns at once, so the loop takes what has already arrived and
    // stops.
    int ready = poll(fds, child.err >= 0 ? 2 : 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (child.err >= 0 && fds[1].revents && !drain(child.err, child.errText)) closeFd(child.err);
    if (fds[0].revents && !drain(child.out, child.pending)) closeFd(child.out);
  }
  std::string text;
  text.swap(child.pending);
  return text;
}

int waitExit(Child& child, std::chrono::milliseconds bound) {
  // waitpid would take -1 as a request for any child of this process.
  if (child.pid < 0) return -1;
  Clock::time_point deadline = Clock::now() + bound;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) break;
    if (remainingMs(deadline) == 0) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      child.pid = -1;
      return -1;
    }
    usleep(5000);
  }
  // Cleared once reaped, because the system may reuse the number and a later stopProcess would
  // signal a stranger.
  child.pid = -1;
  if (child.err >= 0) {
    drain(child.err, child.errText);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stopProcess(Child& child) {
  if (child.pid > 0) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    child.pid = -1;
  }
  closeFd(child.in);
  closeFd(child.out);
  closeFd(child.err);
}

ProcessResult runProcess(const std::vector<std::string>& argv, std::string_view input,
                         const ProcessOptions& options) {
  ProcessResult result;
  Child child = startProcess(argv, options);
  if (child.pid < 0) return result;
  // Input larger than the pipe is then written in parts, and a full pipe gives EAGAIN instead of
  // stopping the reads.
  fcntl(child.in, F_SETFL, O_NONBLOCK);
  Clock::time_point deadline = Clock::now() + options.bound;
  if (input.empty()) closeInput(child);

  // Feed the input while collecting both outputs, so that neither side blocks on a full pipe.
  while (child.out >= 0 || child.err >= 0) {
    pollfd fds[3] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}, {child.in, POLLOUT, 0}};
    int ready = poll(fds, 3, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      result.timedOut = true;
      break;
    }
    if (fds[0].revents && !drain(child.out, result.out)) closeFd(child.out);
    if (fds[1].revents && !drain(child.err, result.err)) closeFd(child.err);
    // A child that closes its input also raises revents here; the write then fails with EPIPE and
    // the rest of the input is dropped, which does not fail the run.
    if (fds[2].revents) {
      ssize_t n = write(child.in, input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<size_t>(n));
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) closeInput(child);
    }
  }
  // Both outputs can end before the input is used up; closing it lets a child still reading see
  // the end before waitpid blocks.
  closeInput(child);
  int status = 0;
  if (result.timedOut) kill(child.pid, SIGKILL);
  waitpid(child.pid, &status, 0);
  closeFd(child.out);
  closeFd(child.err);
  // A run killed at its bound keeps exitCode -1 and reports SIGKILL in signal.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace testsupport
