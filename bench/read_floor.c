/* The floor for event requests: open and read every file under a folder once, parse nothing.
 * The same opens and reads that a reader of the files must make, and nothing more: folders are
 * read with getdents64 and their entries taken by type (no stat), files are opened relative to
 * their folder and read up to their first short read. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

static void readFolder(int folder) {
  static char buffer[65536];
  char entries[32768];
  for (;;) {
    ssize_t filled = getdents64(folder, entries, sizeof entries);
    if (filled <= 0) break;
    for (ssize_t at = 0; at < filled;) {
      struct dirent64* entry = (struct dirent64*)(entries + at);
      at += entry->d_reclen;
      if (entry->d_name[0] == '.') continue;
      if (entry->d_type == DT_DIR) {
        int inner = openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (inner >= 0) readFolder(inner), close(inner);
      } else if (entry->d_type == DT_REG) {
        int fd = openat(folder, entry->d_name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        while (read(fd, buffer, sizeof buffer) == (ssize_t)sizeof buffer) {
        }
        close(fd);
      }
    }
  }
}

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return 1;
  readFolder(root);
  close(root);
  return 0;
}
