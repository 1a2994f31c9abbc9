// The platform operations of globe/platform.h over values the tests set, recording each call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "globe/platform.h"

namespace globetest {

// Every platform call in order, e.g. "prepare", "input", "trusted?", "flags", "keydown",
// "timer 2.0", "cancel 0", "run", "read com.apple.HIToolbox AppleFnUsageType".
extern std::vector<std::string> calls;
// What keyboardsTrusted answers.
extern bool trusted;
// Whether installFlagsSource / installKeyDownSource accept.
extern bool flagsAccepted;
extern bool keyDownAccepted;
// What readIntegerSetting gives.
extern std::optional<std::int64_t> stored;
// The handlers installed and the timers scheduled (cancelled ones stay, marked).
extern globe::FlagsHandler flagsHandler;
extern globe::KeyDownHandler keyDownHandler;
struct FakeTimer {
  double seconds;
  globe::TimerHandler handler;
  bool cancelled;
};
extern std::vector<FakeTimer> timers;

// Back to a trusted platform with nothing recorded or installed.
void resetPlatform();

// Fires every live timer scheduled with this interval once.
void fire(double seconds);

}  // namespace globetest
