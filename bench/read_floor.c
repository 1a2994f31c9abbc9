/* The floor for event requests: open and read every file under a folder once, parse nothing. */
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

static int readOne(const char* path, const struct stat* info, int type, struct FTW* walk) {
  static char buffer[65536];
  (void)info, (void)walk;
  if (type != FTW_F) return 0;
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
  close(fd);
  return 0;
}

int main(int argc, char** argv) { return argc > 1 && nftw(argv[1], readOne, 16, FTW_PHYS) == 0 ? 0 : 1; }
