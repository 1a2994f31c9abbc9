// The calendar store on Linux: a vdir tree under the user's data folder (vdir_linux.cpp).
// There is no permission prompt: the store is readable or it is not.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "store.h"
#include "vdir_linux.h"

long authorizationStatus() {
  std::string root = calendarStoreRoot();
  struct stat info {};
  if (stat(root.c_str(), &info) != 0) {
    // No store yet is an empty store; a store that cannot even be looked at is refused.
    return errno == ENOENT || errno == ENOTDIR ? 3 : 2;
  }
  if (!S_ISDIR(info.st_mode)) return 3;
  return faccessat(AT_FDCWD, root.c_str(), R_OK | X_OK, AT_EACCESS) == 0 ? 3 : 2;
}

bool systemIsMacOS14OrLater() {
  return true;
}

void openStore() {}

std::vector<Calendar> storeCalendars() {
  // Callers have asked authorizationStatus; a root that cannot be read lists nothing anyway.
  return readCalendars(calendarStoreRoot());
}

void requestStoreAccess(std::function<void(bool granted)> completion) {
  // Nobody is asked: the answer is the store's readability, given at once.
  completion(authorizationStatus() == 3);
}

void runLoopSlice(std::chrono::milliseconds limit) {
  // Nothing is queued for the main thread on Linux: waiting out the slice keeps the caller's
  // poll loop from spinning while an answer may still come from another thread.
  std::this_thread::sleep_for(limit);
}
