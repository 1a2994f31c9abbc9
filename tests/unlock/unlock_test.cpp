#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <thread>

#include "fake_owner.h"
#include "owner.h"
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

// The reply of one direct evaluation, for the tests of evaluateOwner itself.
long directSuccess = -1;
int directReplies = 0;
std::thread::id directReplyThread;
void directReply(long success, const char* /*error*/) {
  directSuccess = success;
  ++directReplies;
  directReplyThread = std::this_thread::get_id();
}

// An empty reason gets its one reply at once, not confirmed, on the caller's thread, and the
// platform is never asked (LocalAuthentication throws on an empty reason instead of replying).
// Any other reason goes to the platform unchanged.
TEST_F(UnlockTest, EmptyReasonRepliesNotConfirmedWithoutThePlatform) {
  OwnerContext* context = createOwnerContext();
  directReplies = 0;
  evaluateOwner(context, "", directReply);
  EXPECT_EQ(directReplies, 1);
  EXPECT_EQ(directSuccess, 0);
  EXPECT_EQ(directReplyThread, std::this_thread::get_id());
  EXPECT_EQ(fakeOwner.evaluations, 0);

  fakeOwner.replyAtOnce = true;
  for (const char* reason : {" ", "x"}) {
    evaluateOwner(context, reason, directReply);
    EXPECT_EQ(fakeOwner.reason, reason);
  }
  EXPECT_EQ(fakeOwner.evaluations, 2);
  EXPECT_EQ(directReplies, 3);
  EXPECT_EQ(directSuccess, 1);
}

struct ReplyCase {
  const char* name;
  long success;
  const char* error;
  int status;
};

// Stable, readable test names in CTest.
void PrintTo(const ReplyCase& reply, std::ostream* out) {
  *out << reply.success << (reply.error ? " with an error" : "") << " -> " << reply.status;
}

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
    ::testing::Values(ReplyCase{"One", 1, nullptr, ownerConfirmed},
                      ReplyCase{"Two", 2, nullptr, ownerConfirmed},
                      ReplyCase{"MinusOne", -1, nullptr, ownerConfirmed},
                      ReplyCase{"LongMax", LONG_MAX, nullptr, ownerConfirmed},
                      ReplyCase{"LongMin", LONG_MIN, nullptr, ownerConfirmed},
                      ReplyCase{"LowByteZero", 256, nullptr, ownerConfirmed},
                      ReplyCase{"OneWithError", 1, "Authentication canceled", ownerConfirmed},
                      ReplyCase{"Zero", 0, nullptr, ownerNotConfirmed},
                      ReplyCase{"ZeroWithError", 0, "Authentication canceled", ownerNotConfirmed},
                      ReplyCase{"ZeroWithEmptyError", 0, "", ownerNotConfirmed}),
    [](const ::testing::TestParamInfo<ReplyCase>& test) { return test.param.name; });

}  // namespace
