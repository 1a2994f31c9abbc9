/* Loaded with LD_PRELOAD into a program under test: the machine as a slow or busy one looks to
 * the program's clocks. Every reading of a monotonic clock is a millisecond later than the one
 * before, beyond the time that really passed, so that anything measured with steady_clock seems
 * to take far longer than it does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>

int clock_gettime(clockid_t clock, struct timespec* now) {
  static int (*real)(clockid_t, struct timespec*) = 0;
  static long long extraMs = 0;
  if (!real) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  int result = real(clock, now);
  if (result != 0 ||
      (clock != CLOCK_MONOTONIC && clock != CLOCK_MONOTONIC_RAW && clock != CLOCK_BOOTTIME))
    return result;
  ++extraMs;
  now->tv_sec += extraMs / 1000;
  now->tv_nsec += extraMs % 1000 * 1000000;
  if (now->tv_nsec >= 1000000000) {
    now->tv_nsec -= 1000000000;
    ++now->tv_sec;
  }
  return result;
}
