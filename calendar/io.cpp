// The standard streams, read and written with plain system calls: one read to the end, one
// block written.
#include <unistd.h>

#include <cerrno>

#include "response.h"

void emit(const Json& response) {
  std::string text = writeJSON(response);
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = write(STDOUT_FILENO, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody reads the answer any more
    written += static_cast<std::size_t>(n);
  }
}

std::string readStandardInput() {
  std::string input;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return input;
    input.append(buffer, static_cast<std::size_t>(n));
  }
}
