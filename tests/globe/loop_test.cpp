// The Linux main loop: handlers called for the fds that are watched when their turn comes.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

#include "globe/loop_linux.h"
#include "globe/platform.h"

namespace {

int first[2];        // readable when the loop starts; its handler replaces `second`
int second[2];       // readable when the loop starts; closed by the first handler
int replacement[2];  // opened by the first handler, on the number that `second` had
int replacementCalls = 0;
std::vector<bool> waits;  // what the wait handler was told, in order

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
  globe::endMainLoop();  // after this turn
}

void recordWait(bool waiting) {
  waits.push_back(waiting);
}

// An fd number closed and reused earlier in the same turn does not hand the old fd's readiness
// to the new one's handler.
TEST(MainLoopTest, ReusedFdGetsNoStaleReadiness) {
  ASSERT_EQ(pipe(first), 0);
  ASSERT_EQ(pipe(second), 0);
  ASSERT_EQ(write(first[1], "x", 1), 1);
  ASSERT_EQ(write(second[1], "x", 1), 1);
  globe::watchFd(first[0], firstReady);
  globe::watchFd(second[0], secondReady);
  globe::setWaitHandler(recordWait);
  globe::runMainLoop();
  globe::setWaitHandler(nullptr);
  EXPECT_EQ(replacementCalls, 0);
  // The one wait of the one turn is bracketed: told before poll, and again once it woke.
  EXPECT_EQ(waits, (std::vector<bool>{true, false}));
}

}  // namespace
