/* median_run RUNS INPUT COMMAND...: runs COMMAND RUNS times (after one unmeasured run) with
 * INPUT on its standard input and its output discarded; prints the median wall time and the
 * median processor time (user and system) of the child, in microseconds, and the largest peak
 * resident memory of the child over the runs, in KiB. On a machine shared with other work the
 * processor time is the steadier figure. */
#define _DEFAULT_SOURCE
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static long peakKib = 0;

static double runOnce(const char* input, char** command, double* cpu) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  struct timespec begun, ended;
  clock_gettime(CLOCK_MONOTONIC, &begun);
  pid_t pid;
  int status = 0;
  if (posix_spawn(&pid, command[0], &actions, NULL, command, environ) != 0) exit(2);
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  if (usage.ru_maxrss > peakKib) peakKib = usage.ru_maxrss;
  *cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
  clock_gettime(CLOCK_MONOTONIC, &ended);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) exit(3);
  return (ended.tv_sec - begun.tv_sec) * 1e6 + (ended.tv_nsec - begun.tv_nsec) / 1e3;
}

static int ascending(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 4) return 1;
  int runs = atoi(argv[1]);
  if (runs < 1 || runs > 1000) return 1;
  double times[1000], cpus[1000];
  runOnce(argv[2], argv + 3, cpus);
  for (int i = 0; i < runs; ++i) times[i] = runOnce(argv[2], argv + 3, cpus + i);
  qsort(times, (size_t)runs, sizeof times[0], ascending);
  qsort(cpus, (size_t)runs, sizeof cpus[0], ascending);
  printf("%.0f %.0f %ld\n", times[runs / 2], cpus[runs / 2], peakKib);
  return 0;
}
