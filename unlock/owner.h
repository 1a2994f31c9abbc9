// Device-owner authentication: the platform operations that `unlock` calls. Plain C++ only;
// one implementation per platform is chosen at link time (owner_linux.cpp, owner_macos.mm), and
// the unit tests link a fake. evaluateOwner alone is portable (owner.cpp).
#pragma once

#include <string>

// The platform's authentication context for the one evaluation of a process (an LAContext on
// macOS, the polkit authority on Linux). Opaque to the caller.
struct OwnerContext;

// Receives the outcome of an evaluation: `success` is non-zero when the owner was confirmed
// (any non-zero value counts), zero otherwise. `error` is the platform's description of a
// failure, or null; it is informational only and may be ignored. Must not block.
using OwnerReply = void (*)(long success, const char* error);

// Creates the authentication context of this process. Never null and never fails: a context
// that cannot reach the platform's service answers false to ownerAuthenticationAvailable.
// The context lives until the process ends; there is no release.
OwnerContext* createOwnerContext();

// True when device-owner authentication (biometrics or the account password) can be evaluated
// now with `context`; false when the service is missing, cannot be reached or is not set up for
// this program. Shows no prompt, prints nothing; may block briefly while asking the service.
bool ownerAuthenticationAvailable(OwnerContext* context);

// Starts one evaluation with `context` and returns without waiting for it: the system shows its
// own prompt with `reason` (UTF-8, not empty: LocalAuthentication throws on an empty reason).
// Later calls `reply` exactly once, on a thread other than the caller's; the caller need not run
// any event loop for it to come, and it may come before this function returns. A refusal, a
// cancelled prompt or any failure of the platform replies with success zero; only when the
// evaluation cannot even be started does that reply come at once on the caller's thread.
// Prints nothing. Callers go through evaluateOwner, which keeps an empty reason away from it.
void startOwnerEvaluation(OwnerContext* context, const std::string& reason, OwnerReply reply);

// Portable, over startOwnerEvaluation: the same promise of exactly one reply, for every reason.
// An empty reason replies with success zero at once, on the caller's thread, and the platform is
// not asked: there is nothing to show the owner.
void evaluateOwner(OwnerContext* context, const std::string& reason, OwnerReply reply);
