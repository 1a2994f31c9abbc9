// Preloaded into globe-watch by the tests: inotify as on a system whose limits are used up.
// Built twice: without FAIL_WATCH no instance can be made (the per-user instance limit, EMFILE);
// with it the instance is made but no folder can be watched (the watch limit, ENOSPC).
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

extern "C" {

int inotify_init1(int flags) {
#ifdef FAIL_WATCH
  return static_cast<int>(syscall(SYS_inotify_init1, flags));
#else
  (void)flags;
  errno = EMFILE;
  return -1;
#endif
}

int inotify_init() {
  return inotify_init1(0);
}

int inotify_add_watch(int, const char*, std::uint32_t) {
  errno = ENOSPC;
  return -1;
}
}
