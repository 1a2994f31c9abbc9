// Captures what the code under test prints on standard output, line by line.
#pragma once

#include <string>
#include <vector>

namespace globetest {

// Sends standard output to a temporary file from now on (until takeLines).
void captureOutput();

// Restores standard output and returns the lines printed since captureOutput, without their
// line feeds; an unterminated last piece is returned as a line of its own, prefixed by "~".
std::vector<std::string> takeLines();

// What has reached standard output's file so far, without flushing the stream first: text
// still in the stream's buffer is not in it. Capture stays on.
std::string flushedText();

}  // namespace globetest
