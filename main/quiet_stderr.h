// Standard error of the programs. None of them writes there, and no library that they load may
// either (libical's parser warnings, GLib's debug help, ...): the host reads nothing from it.
// Including this header in the file that holds main() opens standard error on /dev/null as the
// process starts (on Linux before any library is initialised), for the whole run.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/syscall.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QUIET_STDERR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIET_STDERR_SANITIZED 1
#endif
#endif

#ifdef QUIET_STDERR_SANITIZED
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#endif

namespace {

#if defined(__linux__)
// These run before any library is initialised, so they call the kernel directly: the wrappers
// that a preloaded library puts around such calls (umockdev's open and close, in the tests) are
// not ready yet, and calling them then breaks the library.
int openNull() {
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/dev/null", O_WRONLY));
}
[[maybe_unused]] int copyAbove(int fd, int lowest) {
  return static_cast<int>(syscall(SYS_fcntl, fd, F_DUPFD_CLOEXEC, lowest));
}
void moveOnto(int fd, int target) {
  syscall(SYS_dup3, fd, target, 0);
  syscall(SYS_close, fd);
}
#else
int openNull() {
  return open("/dev/null", O_WRONLY);
}
[[maybe_unused]] int copyAbove(int fd, int lowest) {
  return fcntl(fd, F_DUPFD_CLOEXEC, lowest);
}
void moveOnto(int fd, int target) {
  dup2(fd, target);
  close(fd);
}
#endif

#ifdef QUIET_STDERR_SANITIZED
// The standard error that the process was started with, kept in sanitizer builds only.
int startedStandardError = -1;
#endif

void quietStandardError() {
#ifdef QUIET_STDERR_SANITIZED
  startedStandardError = copyAbove(STDERR_FILENO, STDERR_FILENO + 1);
#endif
  // Where standard error was closed, /dev/null may land on 2 itself and stays there: a file
  // opened later must not take its place and receive the messages.
  int null = openNull();
  if (null >= 0 && null != STDERR_FILENO) moveOnto(null, STDERR_FILENO);
}

#if defined(__linux__)
// Called before the initialisers of the shared libraries, some of which print as they load.
__attribute__((section(".preinit_array"), used)) void (*const quietAtStart)(int, char**, char**) =
    [](int, char**, char**) { quietStandardError(); };
#else
// Mach-O has no earlier hook: the libraries' initialisers have run, nothing else has.
__attribute__((constructor)) void quietAtStart() {
  quietStandardError();
}
#endif

#ifdef QUIET_STDERR_SANITIZED
// A sanitizer's findings must reach whoever runs the tests: its reports go to the standard
// error the process started with. The runtime sets up its report file as it starts, which may
// come after the code above, so this runs later, with the program's own initialisers.
__attribute__((constructor)) void keepSanitizerReports() {
  if (startedStandardError < 0) return;
  auto asReportFd = [](int fd) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)); };
  __sanitizer_set_report_fd(asReportFd(startedStandardError));
#if defined(__linux__) && !defined(__clang__)
  // GCC links UBSan's runtime apart from ASan's, with a report file of its own. UBSan starts at
  // its first report and then resets ASan's file, closing it: UBSan's gets a copy.
  if (void* ubsan = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
    using SetReportFd = void (*)(void*);
    auto set = reinterpret_cast<SetReportFd>(dlsym(ubsan, "__sanitizer_set_report_fd"));
    int copy = copyAbove(startedStandardError, STDERR_FILENO + 1);
    if (set && copy >= 0) set(asReportFd(copy));
  }
#endif
}
#endif

}  // namespace
