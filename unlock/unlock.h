// Owner unlock: one device-owner authentication per process, answered by exit status.
#pragma once

// Exit statuses of `unlock`, its only output.
constexpr int ownerConfirmed = 0;     // the owner was confirmed
constexpr int ownerNotConfirmed = 1;  // refused, cancelled or failed for any reason
constexpr int ownerUnavailable = 2;   // cannot be evaluated here; no prompt was shown

// The prompt's reason text.
constexpr const char* unlockReason = "unlock Tremona";

// Runs the one authentication of this process: checks availability (ownerUnavailable before any
// prompt), starts one evaluation with unlockReason and waits for its reply without a time limit.
// Returns the exit status. Reads nothing, prints nothing.
int unlockOwner();
