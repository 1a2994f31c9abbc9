/*
 * Stands in for the owner operations: each call is counted or recorded in fakeOwner, and an
 * evaluation replies with preset values, either on the caller's thread or from replyThread after a
 * delay.
 */
#include "fake_owner.h"

#include "owner.h"

struct OwnerContext {
  int unused = 0;
};

FakeOwner fakeOwner;

namespace {

OwnerContext theContext;
std::thread replyThread;

}  // namespace

void joinFakeReply() {
  if (replyThread.joinable()) replyThread.join();
}

void resetFakeOwner() {
  // Joined first, so that a late reply cannot write its thread id into the fresh values.
  joinFakeReply();
  fakeOwner = FakeOwner{};
}

OwnerContext* createOwnerContext() {
  ++fakeOwner.contextsCreated;
  return &theContext;
}

bool ownerAuthenticationAvailable(OwnerContext* context) {
  ++fakeOwner.availabilityQueries;
  if (context != &theContext) fakeOwner.sameContext = false;
  return fakeOwner.available;
}

void startOwnerEvaluation(OwnerContext* context, const std::string& reason, OwnerReply reply) {
  ++fakeOwner.evaluations;
  if (context != &theContext) fakeOwner.sameContext = false;
  fakeOwner.reason = reason;
  fakeOwner.callerThread = std::this_thread::get_id();
  // Copied now and captured by value, so the delayed reply carries the values set at this call.
  long success = fakeOwner.success;
  const char* error = fakeOwner.error;
  if (fakeOwner.replyAtOnce) {
    fakeOwner.replyThread = std::this_thread::get_id();
    reply(success, error);
    return;
  }
  // Assigning to a std::thread that is still joinable would terminate the program.
  joinFakeReply();
  std::chrono::milliseconds delay = fakeOwner.replyDelay;
  replyThread = std::thread([=] {
    std::this_thread::sleep_for(delay);
    fakeOwner.replyThread = std::this_thread::get_id();
    reply(success, error);
  });
}
