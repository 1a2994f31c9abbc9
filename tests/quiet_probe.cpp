// A program that holds main/quiet_stderr.h as the three programs do, and misbehaves as asked by
// its argument: "print" writes to standard error, "address", "undefined" and "leak" each commit
// the fault that the sanitizer of that name reports.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quiet_stderr.h"

int main(int argc, char** argv) {
  const char* fault = argc > 1 ? argv[1] : "";
  if (std::strcmp(fault, "print") == 0) {
    std::fputs("through stdio\n", stderr);
    return write(STDERR_FILENO, "through write\n", 14) == 14 ? 0 : 1;
  }
  if (std::strcmp(fault, "address") == 0) {
    char* volatile bytes = new char[4];
    bytes[argc + 2] = 1;
    delete[] bytes;
  }
  if (std::strcmp(fault, "undefined") == 0) {
    volatile int largest = 2147483647;
    std::printf("%d\n", largest + argc);
  }
  if (std::strcmp(fault, "leak") == 0) {
    void* volatile lost = std::malloc(100);
    std::printf("%p\n", lost);
    lost = nullptr;
  }
  return 0;
}
