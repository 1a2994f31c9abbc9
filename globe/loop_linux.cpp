// One poll loop on the main thread serves every timer (timerfd), every keyboard and the
// device directory; the standard-input worker only wakes it through an eventfd when input ends.
// Idle, the process sleeps in poll until a timer or a device has something.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <vector>

#include "globe/loop_linux.h"
#include "globe/platform.h"

namespace globe {
namespace {

struct Watch {
  int fd;
  FdHandler handler;
  std::uint64_t serial;  // tells a new watch of a reused fd number from the one it replaced
};

std::vector<Watch> watches;
std::uint64_t lastSerial = 0;
std::vector<TimerHandler> timerHandlers;  // by TimerId
std::vector<int> timerFds;                // by TimerId; -1 once cancelled
TurnEndHandler turnEnd = nullptr;
int inputEndFd = -1;  // the worker writes here when standard input ends
bool inputEnded = false;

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
  std::uint64_t one = 1;
  // Only the eventfd is touched here: the main thread ends the process when it sees it.
  while (write(inputEndFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
  return nullptr;
}

void inputReadable(int, short) {
  if (drainInput(true)) inputEnded = true;
}

void timerFired(int fd, short) {
  std::uint64_t expirations = 0;
  if (read(fd, &expirations, sizeof expirations) != sizeof expirations) return;
  for (size_t id = 0; id < timerFds.size(); ++id) {
    // Missed firings are served as one, as a run loop timer does.
    if (timerFds[id] == fd) {
      timerHandlers[id]();
      return;
    }
  }
}

FdHandler handlerOf(int fd, std::uint64_t serial) {
  for (const Watch& watch : watches)
    if (watch.fd == fd && watch.serial == serial) return watch.handler;
  return nullptr;
}

}  // namespace

bool watchFd(int fd, FdHandler handler) {
  for (Watch& watch : watches) {
    if (watch.fd == fd) {
      watch.handler = handler;
      return true;
    }
  }
  watches.push_back({fd, handler, ++lastSerial});
  return true;
}

void setTurnEndHandler(TurnEndHandler handler) {
  turnEnd = handler;
}

void unwatchFd(int fd) {
  std::erase_if(watches, [fd](const Watch& watch) { return watch.fd == fd; });
}

void prepareApplication() {
  // A host that stops reading must not kill the watcher: a failed write is simply lost.
  signal(SIGPIPE, SIG_IGN);
  // A standard stream that came closed must not lend its number to an fd of ours (the input
  // worker would wait on its own eventfd for ever, lines would go into a timer): it gets
  // /dev/null, which gives a closed input its end at once. Ascending, each open takes `fd`.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
      open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
}

void startInputWatcher() {
  inputEndFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  pthread_attr_t attributes;
  pthread_t worker;
  bool started = false;
  if (inputEndFd >= 0 && pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
              pthread_create(&worker, &attributes, watchInput, nullptr) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) watchFd(STDIN_FILENO, inputReadable);
}

TimerId scheduleRepeating(double seconds, TimerHandler handler) {
  int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) return -1;
  double whole = std::floor(seconds);
  timespec interval{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
  itimerspec period{interval, interval};
  if (timerfd_settime(fd, 0, &period, nullptr) != 0) {
    close(fd);
    return -1;
  }
  timerFds.push_back(fd);
  timerHandlers.push_back(handler);
  watchFd(fd, timerFired);
  return static_cast<TimerId>(timerFds.size() - 1);
}

void cancelTimer(TimerId timer) {
  if (timer < 0 || static_cast<size_t>(timer) >= timerFds.size()) return;
  int& fd = timerFds[static_cast<size_t>(timer)];
  if (fd < 0) return;
  unwatchFd(fd);
  close(fd);
  fd = -1;
}

void runMainLoop() {
  std::vector<pollfd> ready;
  std::vector<std::uint64_t> serials;  // of the watch behind each entry of `ready`
  while (!inputEnded) {
    ready.clear();
    serials.clear();
    if (inputEndFd >= 0) {
      ready.push_back({inputEndFd, POLLIN, 0});
      serials.push_back(0);
    }
    for (const Watch& watch : watches) {
      ready.push_back({watch.fd, POLLIN, 0});
      serials.push_back(watch.serial);
    }
    if (poll(ready.data(), ready.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (size_t i = 0; i < ready.size(); ++i) {
      const pollfd& entry = ready[i];
      if (entry.revents == 0) continue;
      if (entry.fd == inputEndFd) return;
      // A handler earlier in this turn may have unwatched this fd (a device dropped), and its
      // number may already name a newly opened device, which must not get the old one's hang-up.
      if (FdHandler handler = handlerOf(entry.fd, serials[i])) handler(entry.fd, entry.revents);
    }
    if (turnEnd) turnEnd();
  }
}

}  // namespace globe
