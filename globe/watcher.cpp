/*
 * Resets the shared key state, then either installs the event sources at once or, while the
 * keyboards are untrusted, polls until they can be installed. After that it reports the globe
 * setting, schedules repeats and enters the main loop.
 */
#include "globe/watcher.h"

#include <cstdio>

#include "globe/keys.h"
#include "globe/setting.h"

namespace globe {

int monitors = 0;
TimerId trustPoll = -1;

namespace {

constexpr double kTrustPollSeconds = 2.0;
constexpr double kSettingPollSeconds = 3.0;

}  // namespace

void listen() {
  if (monitors > 0) return;
  if (installFlagsSource(flagsChanged)) ++monitors;
  if (installKeyDownSource(keyDown)) ++monitors;
  say("ready");
}

void pollTrust() {
  if (!keyboardsTrusted()) return;
  cancelTimer(trustPoll);
  trustPoll = -1;
  listen();
}

int runWatcher() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  prepareApplication();
  startInputWatcher();
  fnDown = false;
  commandDown = false;
  chordSent = false;
  // Must be zero before listen runs, since one accepted source makes it return early.
  monitors = 0;
  foreign = kForeignFlags;
  if (keyboardsTrusted()) {
    listen();
  } else {
    say("untrusted");
    trustPoll = scheduleRepeating(kTrustPollSeconds, pollTrust);
  }
  lastGlobe.reset();
  hiToolbox = "com.apple.HIToolbox";
  reportGlobe();
  scheduleRepeating(kSettingPollSeconds, reportGlobe);
  runMainLoop();
  return 0;
}

}  // namespace globe
