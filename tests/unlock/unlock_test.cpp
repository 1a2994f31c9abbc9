#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include "fake_owner.h"
#include "unlock.h"

namespace {

class UnlockTest : public ::testing::Test {
 protected:
  void SetUp() override { resetFakeOwner(); }
  void TearDown() override { joinFakeReply(); }
};

// When owner authentication cannot be evaluated the answer is 2, and no evaluation (no prompt)
// is started.
TEST_F(UnlockTest, UnavailableEndsWithTwoBeforeAnyPrompt) {
  fakeOwner.available = false;
  EXPECT_EQ(unlockOwner(), ownerUnavailable);
  EXPECT_EQ(fakeOwner.availabilityQueries, 1);
  EXPECT_EQ(fakeOwner.evaluations, 0);
}

// One context is created and used for the check and the one evaluation, whose reason is
// "unlock Tremona".
TEST_F(UnlockTest, EvaluatesOnceWithTheReasonOnTheCreatedContext) {
  EXPECT_EQ(unlockOwner(), ownerConfirmed);
  EXPECT_EQ(fakeOwner.contextsCreated, 1);
  EXPECT_EQ(fakeOwner.availabilityQueries, 1);
  EXPECT_EQ(fakeOwner.evaluations, 1);
  EXPECT_TRUE(fakeOwner.sameContext);
  EXPECT_EQ(fakeOwner.reason, "unlock Tremona");
}

// The answer is the reply's, however late it comes on its own thread: the caller waits.
TEST_F(UnlockTest, WaitsForALateReplyFromAnotherThread) {
  fakeOwner.replyDelay = std::chrono::milliseconds(200);
  EXPECT_EQ(unlockOwner(), ownerConfirmed);
  EXPECT_EQ(fakeOwner.callerThread, std::this_thread::get_id());
  EXPECT_NE(fakeOwner.replyThread, std::this_thread::get_id());
}

// A reply that comes before the evaluation call returns is not lost.
TEST_F(UnlockTest, ReplyBeforeTheWaitIsKept) {
  for (long success : {1L, 0L}) {
    resetFakeOwner();
    fakeOwner.replyAtOnce = true;
    fakeOwner.success = success;
    EXPECT_EQ(unlockOwner(), success ? ownerConfirmed : ownerNotConfirmed) << success;
  }
}

struct ReplyCase {
  long success;
  const char* error;
  int status;
};

class ReplyTest : public UnlockTest, public ::testing::WithParamInterface<ReplyCase> {};

// Any non-zero success flag confirms the owner, zero does not; the error text changes nothing.
TEST_P(ReplyTest, SuccessFlagAloneDecides) {
  fakeOwner.success = GetParam().success;
  fakeOwner.error = GetParam().error;
  EXPECT_EQ(unlockOwner(), GetParam().status);
  EXPECT_EQ(fakeOwner.evaluations, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ReplyTest,
    ::testing::Values(ReplyCase{1, nullptr, ownerConfirmed}, ReplyCase{2, nullptr, ownerConfirmed},
                      ReplyCase{-1, nullptr, ownerConfirmed},
                      ReplyCase{LONG_MAX, nullptr, ownerConfirmed},
                      ReplyCase{LONG_MIN, nullptr, ownerConfirmed},
                      ReplyCase{256, nullptr, ownerConfirmed},
                      ReplyCase{1, "Authentication canceled", ownerConfirmed},
                      ReplyCase{0, nullptr, ownerNotConfirmed},
                      ReplyCase{0, "Authentication canceled", ownerNotConfirmed},
                      ReplyCase{0, "", ownerNotConfirmed}));

}  // namespace
