#include "unlock.h"

#include <optional>
#include <semaphore>

#include "owner.h"

namespace {

// The context of the one evaluation, kept for the life of the process.
OwnerContext* context = nullptr;
// Signalled once by the reply handler.
std::optional<std::counting_semaphore<>> done;
// The outcome, written by the reply handler before it signals `done` and read by the main
// thread only after its wait returns: the semaphore orders the two.
bool confirmed = false;

// Runs once, on the platform's thread. The error is not reported: a failure is a failure.
void replyHandler(long success, const char* /*error*/) {
  confirmed = success != 0;
  done->release();
}

}  // namespace

int unlockOwner() {
  context = createOwnerContext();
  if (!ownerAuthenticationAvailable(context)) return ownerUnavailable;
  done.emplace(0);
  confirmed = false;
  evaluateOwner(context, unlockReason, replyHandler);
  done->acquire();
  return confirmed ? ownerConfirmed : ownerNotConfirmed;
}
