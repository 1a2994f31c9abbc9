// Finds keyboards plugged in later. inotify on /dev/input reports its nodes as they come, go and
// become readable (udev sets the permissions after the node is made). devtmpfs removes
// /dev/input with its last device, which ends that watch for good, so /dev is watched too and the
// folder is watched afresh when it comes back. Without inotify (the per-user limits of instances
// or watches used up) a timer rescans /dev/input instead; idle, that costs one folder listing per
// period, as nodes already judged are not opened again.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "globe/keyboards_linux.h"
#include "globe/loop_linux.h"
#include "globe/platform.h"

namespace globe {
namespace {

constexpr const char* kDevDir = "/dev";
constexpr double kRescanSeconds = 3.0;

int inotifyFd = -1;
int devWatch = -1;
int inputWatch = -1;  // of /dev/input; -1 while the folder is gone
TimerId rescans = -1;
bool following = false;

void rescanOnTimer() {
  if (rescans < 0) rescans = scheduleRepeating(kRescanSeconds, scanKeyboards);
}

// Watches /dev/input (again), then reads what it holds. A folder that is not there is no failure:
// its creation shows in /dev.
void watchInputDir() {
  inputWatch = inotify_add_watch(inotifyFd, kInputDir,
                                 IN_CREATE | IN_ATTRIB | IN_DELETE | IN_MOVED_TO | IN_ONLYDIR);
  if (inputWatch < 0 && errno != ENOENT && errno != ENOTDIR) rescanOnTimer();
  scanKeyboards();
}

void nodeChanged(const inotify_event& event) {
  if (event.len == 0 || !isEventNode(event.name)) return;
  std::string path = std::string(kInputDir) + "/" + event.name;
  if (event.mask & IN_DELETE)
    removeKeyboard(path);
  else
    addKeyboard(path);  // created, moved in, or its permissions changed
}

void inotifyReadable(int fd, short) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        watchInputDir();  // what was lost may have been the folder coming back
      } else if (event->wd == inputWatch) {
        if (event->mask & IN_IGNORED) inputWatch = -1;  // the folder went away
        nodeChanged(*event);
      } else if (event->wd == devWatch && event->len > 0 &&
                 std::strcmp(event->name, "input") == 0) {
        watchInputDir();
      }
    }
  }
}

}  // namespace

bool followHotplug() {
  if (following) return inotifyFd >= 0 || rescans >= 0;
  following = true;
  inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotifyFd >= 0)
    devWatch = inotify_add_watch(inotifyFd, kDevDir, IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
  if (devWatch >= 0 && watchFd(inotifyFd, inotifyReadable)) {
    watchInputDir();
  } else {
    if (inotifyFd >= 0) close(inotifyFd);
    inotifyFd = -1;
    rescanOnTimer();
    scanKeyboards();
  }
  return inotifyFd >= 0 || rescans >= 0;
}

}  // namespace globe
