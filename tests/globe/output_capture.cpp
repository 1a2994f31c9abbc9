/*
 * Points descriptor 1 at an unnamed temporary file and reads the text back from there; takeLines
 * needs a captureOutput before it.
 */
#include "output_capture.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace globetest {
namespace {

int savedStdout = -1;
std::FILE* sink = nullptr;

}  // namespace

void captureOutput() {
  std::fflush(stdout);
  sink = std::tmpfile();
  savedStdout = dup(STDOUT_FILENO);
  dup2(fileno(sink), STDOUT_FILENO);
}

std::vector<std::string> takeLines() {
  std::fflush(stdout);
  dup2(savedStdout, STDOUT_FILENO);
  close(savedStdout);
  std::vector<std::string> lines;
  std::string text;
  std::rewind(sink);
  for (int c; (c = std::fgetc(sink)) != EOF;) text += static_cast<char>(c);
  std::fclose(sink);
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // For "a\nb" start ends at 2 of 3, giving "~b".
  if (start < text.size()) lines.push_back("~" + text.substr(start));
  return lines;
}

std::string flushedText() {
  std::string text;
  char buffer[4096];
  off_t at = 0;
  // pread leaves alone the file offset that sink shares with descriptor 1, so later output still
  // lands at the end.
  for (ssize_t n; (n = pread(fileno(sink), buffer, sizeof buffer, at)) > 0; at += n)
    text.append(buffer, static_cast<size_t>(n));
  return text;
}

}  // namespace globetest
