// One poll loop on the main thread serves every timer (timerfd), every keyboard and the
// device directory. Idle, the process sleeps in poll until a timer or a device has something.
#include <poll.h>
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
WaitHandler waitHandler = nullptr;
bool ended = false;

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

void setWaitHandler(WaitHandler handler) {
  waitHandler = handler;
}

void endMainLoop() {
  ended = true;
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
  while (!ended) {
    ready.clear();
    serials.clear();
    for (const Watch& watch : watches) {
      ready.push_back({watch.fd, POLLIN, 0});
      serials.push_back(watch.serial);
    }
    if (waitHandler) waitHandler(true);
    int polled = poll(ready.data(), ready.size(), -1);
    if (waitHandler) waitHandler(false);
    if (polled < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (size_t i = 0; i < ready.size(); ++i) {
      const pollfd& entry = ready[i];
      if (entry.revents == 0) continue;
      // A handler earlier in this turn may have unwatched this fd (a device dropped), and its
      // number may already name a newly opened device, which must not get the old one's hang-up.
      if (FdHandler handler = handlerOf(entry.fd, serials[i])) handler(entry.fd, entry.revents);
    }
    if (turnEnd) turnEnd();
  }
}

}  // namespace globe
