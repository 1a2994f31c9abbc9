// The owner operations over values that a test sets, for the logic's unit tests.
#pragma once

#include <chrono>
#include <string>
#include <thread>

// What the fake answers and what it saw. Reset with resetFakeOwner() before each test.
struct FakeOwner {
  bool available = true;                    // the availability query's answer
  long success = 1;                         // the success flag the reply carries
  const char* error = nullptr;              // the error text the reply carries
  bool replyAtOnce = false;                 // reply on the caller's thread before returning
  std::chrono::milliseconds replyDelay{0};  // how long the reply thread waits before replying

  int contextsCreated = 0;
  int availabilityQueries = 0;
  int evaluations = 0;
  bool sameContext = true;  // every call was given the context that was created
  std::string reason;       // the reason of the last evaluation
  std::thread::id callerThread;
  std::thread::id replyThread;
};

extern FakeOwner fakeOwner;

// Waits for the reply thread of the last evaluation, then restores the defaults.
void resetFakeOwner();
// Waits for the reply thread of the last evaluation to end.
void joinFakeReply();
