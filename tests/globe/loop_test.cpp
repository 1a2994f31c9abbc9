// The Linux main loop: handlers called for the fds that are watched when their turn comes.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "globe/loop_linux.h"
#include "globe/platform.h"

namespace {

int first[2];        // readable when the loop starts; its handler replaces `second`
int second[2];       // readable when the loop starts; closed by the first handler
int replacement[2];  // opened by the first handler, on the number that `second` had
int inputEnd = -1;   // write end of the loop's standard input
int replacementCalls = 0;

void replacementReady(int, short) {
  ++replacementCalls;
}

void secondReady(int, short) {}

// A device dropped and another opened in one turn: the number is reused at once.
void firstReady(int fd, short) {
  char byte;
  EXPECT_EQ(read(fd, &byte, 1), 1);
  globe::unwatchFd(fd);
  globe::unwatchFd(second[0]);
  close(second[0]);
  ASSERT_EQ(pipe(replacement), 0);
  ASSERT_EQ(replacement[0], second[0]);
  globe::watchFd(replacement[0], replacementReady);
  close(inputEnd);  // the loop ends at its next turn
}

// An fd number closed and reused earlier in the same turn does not hand the old fd's readiness
// to the new one's handler.
TEST(MainLoopTest, ReusedFdGetsNoStaleReadiness) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(dup2(input[0], STDIN_FILENO), STDIN_FILENO);
  close(input[0]);
  inputEnd = input[1];
  globe::startInputWatcher();
  ASSERT_EQ(pipe(first), 0);
  ASSERT_EQ(pipe(second), 0);
  ASSERT_EQ(write(first[1], "x", 1), 1);
  ASSERT_EQ(write(second[1], "x", 1), 1);
  globe::watchFd(first[0], firstReady);
  globe::watchFd(second[0], secondReady);
  globe::runMainLoop();
  EXPECT_EQ(replacementCalls, 0);
}

}  // namespace
