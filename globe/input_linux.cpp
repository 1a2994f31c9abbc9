// The standard streams of the watcher on Linux, and the end of standard input, which ends the
// process from any state.
//
// A worker thread reads standard input to its end and then ends the process itself (_exit(0)):
// the main thread may be held in the write of a line to a pipe that the host no longer reads,
// and could not act on a request of the worker. Every line that say finished is out already (say
// flushes each one); a line still being written is lost whole, as a pipe takes a line (up to
// PIPE_BUF bytes) in one write or not at all, and _exit flushes no half line from the buffer. No
// destructor or exit handler runs under the main thread.
//
// Where no thread can be started, the main loop reads standard input itself. While the main
// thread is away from poll (in a turn, or held in a write), an interval timer then looks at
// standard input every second from a signal handler and ends the process at its end; idle, in
// poll, the timer is off.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "globe/loop_linux.h"
#include "globe/platform.h"

namespace globe {
namespace {

constexpr time_t kLookSeconds = 1;

// Reads and discards standard input (lines need no splitting when nothing looks at them) until
// its end; true at the end or on a read failure. With `once`, reads what is there now and gives
// false when more may come.
bool drainInput(bool once) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      if (once) return false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (once) return false;
      // Standard input may have come non-blocking from the host: wait instead of spinning.
      pollfd input{STDIN_FILENO, POLLIN, 0};
      poll(&input, 1, -1);
      continue;
    }
    return true;
  }
}

void* watchInput(void*) {
  drainInput(false);
  _exit(0);
}

// The main loop's own reading. The timer's signal is held off meanwhile: its handler reads
// standard input too, and could leave this read waiting on a pipe that it emptied.
void inputReadable(int, short) {
  sigset_t alarm;
  sigset_t previous;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, &previous);
  bool atEnd = drainInput(true);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (atEnd) endMainLoop();
}

// The timer's signal: reads what standard input holds and ends the process at its end. Only
// async-signal-safe calls; errno is left as it was.
void lookAtInput(int) {
  int saved = errno;
  char buffer[512];
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (poll(&input, 1, 0) > 0) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) _exit(0);
    if (n < 0 && errno == EAGAIN) break;
  }
  errno = saved;
}

// The timer runs while the main thread is away from poll.
void lookWhileBusy(bool waiting) {
  itimerval period{};
  if (!waiting) period = {{kLookSeconds, 0}, {kLookSeconds, 0}};
  setitimer(ITIMER_REAL, &period, nullptr);
}

void serveInputOnMainLoop() {
  watchFd(STDIN_FILENO, inputReadable);
  struct sigaction action {};
  action.sa_handler = lookAtInput;
  action.sa_flags = SA_RESTART;  // a write held up goes on after each look
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGALRM, &action, nullptr) != 0) return;
  setWaitHandler(lookWhileBusy);
  lookWhileBusy(false);  // the first lines are written before the loop runs
}

}  // namespace

void prepareApplication() {
  // A host that stops reading must not kill the watcher: a failed write is simply lost.
  signal(SIGPIPE, SIG_IGN);
  // A standard stream that came closed must not lend its number to an fd of ours (lines would go
  // into a timer): it gets /dev/null, which gives a closed input its end at once. Ascending, each
  // open takes `fd`.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
      open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
}

void startInputWatcher() {
  pthread_attr_t attributes;
  pthread_t worker;
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
              pthread_create(&worker, &attributes, watchInput, nullptr) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) serveInputOnMainLoop();
}

}  // namespace globe
