// The entries of an open folder, read with getdents64 into one buffer on the stack: no
// allocation, and the entry's type (d_type) comes with its name, so that most entries need no
// stat.
#pragma once

#include <dirent.h>
#include <unistd.h>

// Hands each entry of the folder open at `folder` to `take` until it returns false; false when
// the folder could not be read to its end (or `take` stopped).
template <class Take>
bool forEachEntry(int folder, Take&& take) {
  alignas(dirent64) char buffer[32768];
  for (;;) {
    ssize_t filled = getdents64(folder, buffer, sizeof buffer);
    if (filled <= 0) return filled == 0;
    for (ssize_t at = 0; at < filled;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      if (!take(*entry)) return false;
      at += entry->d_reclen;
    }
  }
}
