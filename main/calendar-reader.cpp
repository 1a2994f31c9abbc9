// calendar-reader: answers one JSON request about the user's calendars on standard input with
// one JSON response object on standard output, and exits with status 0 whatever the answer.
#include <csignal>

#include "dispatch.h"
#include "quiet_stderr.h"
#include "response.h"

int main() {
  // A host that closed our standard output gets no answer; the write fails quietly instead of
  // the process dying of SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::string input = readStandardInput();
  emit(answerRequest(input));
  return 0;
}
