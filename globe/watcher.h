// The watcher process: start-up in its fixed order, the wait for the permission to observe the
// keyboards, and the installation of the two event sources.
#pragma once

#include "globe/platform.h"

namespace globe {

// How many event sources the platform accepted; not zero means listen has installed them.
extern int monitors;
// The trust poll while the permission is missing, else -1.
extern TimerId trustPoll;

// Installs the flags-changed and key-down sources once and prints "ready" (also when the
// platform refused one or both). Does nothing when the sources are installed already.
void listen();

// One firing of the trust poll: once the permission is there, stops the poll and listens.
void pollTrust();

// The whole life of the program: start-up, then the main loop until standard input ends.
// Returns the exit status, always 0.
int runWatcher();

}  // namespace globe
