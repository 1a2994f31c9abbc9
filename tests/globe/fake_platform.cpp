/*
 * Stands in for the platform with shared globals: tests set the answers, the code under test calls
 * the globe functions, and each call is logged before its outcome is decided. Accepted handlers
 * and timers are kept so a test can invoke them itself. The state outlives a test, so
 * resetPlatform must run between tests.
 */
#include "fake_platform.h"

#include <cstdio>

namespace globetest {

std::vector<std::string> calls;
bool trusted = true;
bool flagsAccepted = true;
bool keyDownAccepted = true;
std::optional<std::int64_t> stored;
globe::FlagsHandler flagsHandler = nullptr;
globe::KeyDownHandler keyDownHandler = nullptr;
std::vector<FakeTimer> timers;

void resetPlatform() {
  calls.clear();
  trusted = true;
  flagsAccepted = true;
  keyDownAccepted = true;
  stored.reset();
  flagsHandler = nullptr;
  keyDownHandler = nullptr;
  timers.clear();
}

// Compares intervals exactly, and rereads the size on each pass, so a matching timer that a
// handler adds also fires in this call.
void fire(double seconds) {
  for (size_t i = 0; i < timers.size(); ++i)
    if (timers[i].seconds == seconds && !timers[i].cancelled) timers[i].handler();
}

}  // namespace globetest

namespace globe {

void prepareApplication() {
  globetest::calls.push_back("prepare");
}

void startInputWatcher() {
  globetest::calls.push_back("input");
}

bool keyboardsTrusted() {
  globetest::calls.push_back("trusted?");
  return globetest::trusted;
}

bool installFlagsSource(FlagsHandler handler) {
  globetest::calls.push_back("flags");
  // A refused install is still logged but leaves the earlier handler in place.
  if (!globetest::flagsAccepted) return false;
  globetest::flagsHandler = handler;
  return true;
}

bool installKeyDownSource(KeyDownHandler handler) {
  globetest::calls.push_back("keydown");
  if (!globetest::keyDownAccepted) return false;
  globetest::keyDownHandler = handler;
  return true;
}

// The id is the timer's index, so the first after a reset is 0. The log rounds to one decimal:
// 2.04 reads "timer 2.0", yet only fire(2.04) matches it.
TimerId scheduleRepeating(double seconds, TimerHandler handler) {
  char text[32];
  std::snprintf(text, sizeof text, "timer %.1f", seconds);
  globetest::calls.push_back(text);
  globetest::timers.push_back({seconds, handler, false});
  return static_cast<TimerId>(globetest::timers.size() - 1);
}

// Marks the entry rather than erasing it, which would shift later ids; an unknown id is only
// logged.
void cancelTimer(TimerId timer) {
  globetest::calls.push_back("cancel " + std::to_string(timer));
  if (timer >= 0 && static_cast<size_t>(timer) < globetest::timers.size())
    globetest::timers[static_cast<size_t>(timer)].cancelled = true;
}

void runMainLoop() {
  globetest::calls.push_back("run");
}

std::optional<std::int64_t> readIntegerSetting(const std::string& domain, const std::string& key) {
  globetest::calls.push_back("read " + domain + " " + key);
  return globetest::stored;
}

}  // namespace globe
