// The globe key watcher on macOS: AppKit's shared application runs the main thread's event loop,
// global event monitors deliver the system's modifier changes and key presses on it, and
// Foundation timers fire on it. The accessibility permission gates the monitors.
#import <AppKit/AppKit.h>
#import <ApplicationServices/ApplicationServices.h>
#import <Foundation/Foundation.h>
#include <dispatch/dispatch.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <vector>

#include "globe/fn_filter.h"
#include "globe/platform.h"

namespace globe {
namespace {

// Held for the life of the process; the compiler releases none of them at exit.
NSApplication* app = nil;
// The installed monitors: a monitor stays installed while it is held.
std::vector<id> installedMonitors;
// Every scheduled timer, by TimerId, so that it can be stopped.
std::vector<NSTimer*> timers;

// Reads standard input to its end (or a read failure), discarding what comes.
void drainInput() {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    if (n < 0 && errno == EAGAIN) {
      // Standard input may come non-blocking from the host: wait instead of spinning.
      pollfd input{STDIN_FILENO, POLLIN, 0};
      poll(&input, 1, -1);
      continue;
    }
    return;
  }
}

bool keep(id monitor) {
  if (monitor == nil) return false;
  installedMonitors.push_back(monitor);
  return true;
}

}  // namespace

void prepareApplication() {
  // A host that stops reading must not kill the watcher: a failed write is simply lost.
  std::signal(SIGPIPE, SIG_IGN);
  // A standard stream that came closed must not lend its number to a file that AppKit opens:
  // lines would go into it. Ascending, each open takes `fd`.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
      open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
  app = NSApplication.sharedApplication;
  [app setActivationPolicy:NSApplicationActivationPolicyProhibited];
}

void startInputWatcher() {
  dispatch_async(dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), ^{
    drainInput();
    // The worker ends the process itself: the main thread may be held in the write of a line
    // that a host which stopped reading will never take, and could not act on a request. Every
    // line that say finished is out already (it flushes each one); a line still on its way is
    // dropped whole, as _exit flushes nothing and a pipe takes a line in one write or not at
    // all. Nothing is torn down under the main thread: no static destructor or exit handler runs.
    _exit(0);
  });
}

bool keyboardsTrusted() {
  return AXIsProcessTrusted() != 0;
}

bool installFlagsSource(FlagsHandler handler) {
  // The filter needs the key-ups of the keys that set the function flag, to know whether one is
  // still held when an fn event keeps the flag. Without them it keeps each such key held until
  // the next event without the flag, as no key-up came.
  keep([NSEvent addGlobalMonitorForEventsMatchingMask:NSEventMaskKeyUp
                                              handler:^(NSEvent* event) {
                                                filterKeyUp(event.keyCode);
                                              }]);
  // NSEventModifierFlags carries the bit values that the key-state machine reads; its function
  // flag also marks arrows and other keys, so the filter puts the fn key's own state in its place.
  return keep([NSEvent addGlobalMonitorForEventsMatchingMask:NSEventMaskFlagsChanged
                                                     handler:^(NSEvent* event) {
                                                       handler(filterFunctionFlag(
                                                           event.keyCode, event.modifierFlags));
                                                     }]);
}

bool installKeyDownSource(KeyDownHandler handler) {
  return keep([NSEvent addGlobalMonitorForEventsMatchingMask:NSEventMaskKeyDown
                                                     handler:^(NSEvent* event) {
                                                       // The globe key's own key-downs are
                                                       // no key struck during fn.
                                                       if (filterKeyDown(event.keyCode)) handler();
                                                     }]);
}

TimerId scheduleRepeating(double seconds, TimerHandler handler) {
  NSTimer* timer = [NSTimer scheduledTimerWithTimeInterval:seconds
                                                   repeats:YES
                                                     block:^(NSTimer*) {
                                                       handler();
                                                     }];
  if (timer == nil) return -1;
  timers.push_back(timer);
  return static_cast<TimerId>(timers.size() - 1);
}

void cancelTimer(TimerId timer) {
  if (timer < 0 || static_cast<std::size_t>(timer) >= timers.size()) return;
  [timers[static_cast<std::size_t>(timer)] invalidate];
}

void runMainLoop() {
  [NSApplication.sharedApplication run];
}

}  // namespace globe
