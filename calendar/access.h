// The access request and the "request" command.
#pragma once

#include <chrono>
#include <functional>

#include "json_writer.h"
#include "store.h"

// Begins an asynchronous operation and returns; the operation later calls the completion it
// was handed, at most once, on any thread.
using StartOperation = std::function<void(std::function<void(bool granted)>)>;
// The current time of the wait.
using WaitClock = std::function<std::chrono::steady_clock::time_point()>;
// Serves the waiting thread's queued work for at most the given time.
using WaitSlice = std::function<void(std::chrono::milliseconds)>;

inline constexpr std::chrono::milliseconds accessDeadline{170000};
inline constexpr std::chrono::milliseconds accessSlice{100};

// Runs `start` and waits for its completion: polls for it, then runs one slice of at most
// 0.1 s, then gives up once the clock is past 170 s after `start` returned; repeats. Returns
// the flag the completion passed, false when it has not run. A completion that comes after the
// give-up is harmless: the wait state is shared with it.
bool pump(const StartOperation& start, const WaitClock& now, const WaitSlice& slice);

// The steady clock, the clock of the program's wait.
std::chrono::steady_clock::time_point steadyNow();

// Asks the store for read access, waits with pump, and gives the authorization name of the
// status read afterwards (never the completion's flag). Slices default to the store's run loop.
std::string requestAccess(const WaitClock& now = steadyNow, const WaitSlice& slice = runLoopSlice);

// The answer to "request": exactly "ok" (true when the name is "full"), "authorization",
// "calendars" (listed with full access) and "events" (empty).
Json requestCommand(const WaitClock& now = steadyNow, const WaitSlice& slice = runLoopSlice);
