#include "dispatch.h"

#include <gtest/gtest.h>

#include "fake_store.h"

namespace {

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { resetFakeStore(); }
  void TearDown() override { resetFakeStore(); }
};

Json failureWith(const char* authorization, const char* message) {
  return Json::object({{"ok", false},
                       {"authorization", authorization},
                       {"calendars", Json::array()},
                       {"events", Json::array()},
                       {"error", message}});
}

// A request that does not decode is answered with the current name and opens no store.
TEST_F(DispatchTest, UndecodableRequestOpensNoStore) {
  fakeStore().status = 2;
  EXPECT_EQ(answerRequest(""), failureWith("denied", "Could not read the request."));
  EXPECT_EQ(answerRequest(R"({"cmd":"status","start":1})"),
            failureWith("denied", "Could not read the request."));
  EXPECT_EQ(fakeStore().storesOpened, 0);
}

// Commands are compared exactly; anything else is "Unknown request." after the store opened.
TEST_F(DispatchTest, UnknownCommandsAreRefused) {
  fakeStore().status = 0;
  for (const char* cmd : {"", "Status", " status", "status ", "STATUS", "event", "requests"}) {
    EXPECT_EQ(answerRequest(Json::object({{"cmd", cmd}}).dump()),
              failureWith("notDetermined", "Unknown request."))
        << cmd;
  }
  EXPECT_EQ(fakeStore().storesOpened, 7);
}

// Each command reaches its own handler.
TEST_F(DispatchTest, CommandsReachTheirHandlers) {
  fakeStore().calendars.push_back({"a", "A", "S"});
  EXPECT_EQ(answerRequest(R"({"cmd":"status","x":[1,{}]})")["calendars"].size(), 1u);
  EXPECT_EQ(answerRequest(R"({"cmd":"request"})").size(), 4u);
  EXPECT_EQ(fakeStore().accessRequests, 1);
  EXPECT_EQ(answerRequest(R"({"cmd":"events"})")["error"], "Choose a date the diary can show.");
}

}  // namespace
