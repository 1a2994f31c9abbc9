#include "access.h"

#include <gtest/gtest.h>

#include <thread>

#include "fake_store.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class AccessTest : public ::testing::Test {
 protected:
  void SetUp() override { resetFakeStore(); }
  void TearDown() override { resetFakeStore(); }

  // A clock that only moves when a slice runs: each slice takes its whole limit.
  Clock::time_point fakeNow{};
  int slices = 0;
  WaitClock now = [this] { return fakeNow; };
  WaitSlice slice = [this](std::chrono::milliseconds limit) {
    EXPECT_EQ(limit, 100ms);
    ++slices;
    fakeNow += limit;
  };
};

// A completion that runs during the start ends the wait at the first poll, with no slice.
TEST_F(AccessTest, CompletionDuringStartNeedsNoSlice) {
  EXPECT_TRUE(pump([](auto completion) { completion(true); }, now, slice));
  EXPECT_FALSE(pump([](auto completion) { completion(false); }, now, slice));
  EXPECT_EQ(slices, 0);
}

// A completion that never runs ends the wait at the first deadline test past 170 s after the
// start returned: the 1700th slice reaches the deadline exactly, the 1701st passes it.
TEST_F(AccessTest, NoCompletionGivesUpAfterTheDeadline) {
  EXPECT_FALSE(pump(
      [this](auto) {
        fakeNow += 5s;  // time spent inside the start does not count
      },
      now, slice));
  EXPECT_EQ(slices, 1701);
}

// A completion that runs during a slice is seen by the next poll.
TEST_F(AccessTest, CompletionDuringASliceEndsTheWait) {
  std::function<void(bool)> pending;
  int calls = 0;
  WaitSlice answeringSlice = [&](std::chrono::milliseconds limit) {
    slice(limit);
    if (++calls == 3) pending(true);
  };
  EXPECT_TRUE(pump([&](auto completion) { pending = completion; }, now, answeringSlice));
  EXPECT_EQ(calls, 3);
}

// A completion in the last slice is seen by no poll: the wait ends by the deadline.
TEST_F(AccessTest, CompletionInTheLastSliceIsNotPolled) {
  std::function<void(bool)> pending;
  WaitSlice lateSlice = [&](std::chrono::milliseconds limit) {
    slice(limit);
    if (slices == 1701) pending(true);
  };
  EXPECT_TRUE(pump([&](auto completion) { pending = completion; }, now, lateSlice));
  EXPECT_EQ(slices, 1701);
}

// A completion on another thread is waited for with the real clock and store slices.
TEST_F(AccessTest, CompletionOnAnotherThread) {
  std::thread answering;
  EXPECT_TRUE(pump(
      [&answering](std::function<void(bool)> completion) {
        answering = std::thread([completion] {
          std::this_thread::sleep_for(20ms);
          completion(true);
        });
      },
      steadyNow, runLoopSlice));
  answering.join();
}

// A completion after the give-up finds its wait state alive and changes nothing.
TEST_F(AccessTest, CompletionAfterGiveUpIsHarmless) {
  std::function<void(bool)> pending;
  EXPECT_FALSE(pump([&](auto completion) { pending = completion; }, now, slice));
  std::thread late([pending] { pending(true); });
  late.join();
  pending = nullptr;  // the last reference to the wait state goes here
}

// The answer comes from the status after the wait, not from the completion's flag.
TEST_F(AccessTest, RequestAnswersFromTheStatusAfterTheWait) {
  FakeStore& store = fakeStore();
  store.calendars = {{"a", "A", "S"}};
  store.status = 0;
  store.grantedFlag = true;
  store.statusAfterAnswer = 2;
  EXPECT_EQ(writeJSON(requestCommand(now, slice)),
            R"({"ok":false,"authorization":"denied","calendars":[],"events":[]})");

  store.grantedFlag = false;
  store.statusAfterAnswer = 3;
  EXPECT_EQ(writeJSON(requestCommand(now, slice)),
            R"({"ok":true,"authorization":"full","calendars":[{"id":"a","title":"A",)"
            R"("source":"S"}],"events":[]})");
  EXPECT_EQ(store.accessRequests, 2);  // asked again although access was full already
  EXPECT_EQ(slices, 0);
}

struct StatusCase {
  long status;
  bool macOS14;
  const char* name;
};

// Every status after the wait gives its name; only "full" is "ok" and lists calendars.
TEST_F(AccessTest, RequestAnswerHasExactlyFourKeys) {
  const StatusCase cases[] = {{0, true, "notDetermined"}, {1, true, "restricted"},
                              {2, true, "denied"},        {4, true, "writeOnly"},
                              {4, false, "denied"},       {7, true, "denied"},
                              {3, false, "full"}};
  for (const StatusCase& c : cases) {
    resetFakeStore();
    fakeStore().calendars = {{"a", "A", "S"}};
    fakeStore().statusAfterAnswer = c.status;
    fakeStore().macOS14 = c.macOS14;
    Json answer = requestCommand(now, slice);
    bool full = std::string(c.name) == "full";
    EXPECT_EQ(answer.size(), 4u);
    EXPECT_EQ(answer["ok"], full);
    EXPECT_EQ(answer["authorization"], c.name);
    EXPECT_EQ(answer["calendars"].size(), full ? 1u : 0u);
    EXPECT_EQ(answer["events"], Json::array());
  }
}

// An unanswered question ends after the deadline with the status then: "notDetermined".
TEST_F(AccessTest, UnansweredRequestIsNotDetermined) {
  fakeStore().status = 0;
  fakeStore().accessAnswer = AccessAnswer::never;
  EXPECT_EQ(writeJSON(requestCommand(now, slice)),
            R"({"ok":false,"authorization":"notDetermined","calendars":[],"events":[]})");
  EXPECT_EQ(slices, 1701);
}

// A completion from another thread updates the status that the answer reads.
TEST_F(AccessTest, RequestWaitsForAnAnswerFromAnotherThread) {
  fakeStore().status = 0;
  fakeStore().accessAnswer = AccessAnswer::otherThread;
  fakeStore().statusAfterAnswer = 3;
  EXPECT_EQ(requestCommand(steadyNow, runLoopSlice)["authorization"], "full");
}

}  // namespace
