// The watcher's start-up order, the wait for the permission, and installing the sources once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#ifdef __GLIBC__
#include <stdio_ext.h>  // __flbf: whether a stream is line-buffered
#endif

#include "fake_platform.h"
#include "globe/keys.h"
#include "globe/setting.h"
#include "globe/watcher.h"
#include "output_capture.h"

namespace {

using Lines = std::vector<std::string>;

class WatcherTest : public testing::Test {
 protected:
  void SetUp() override {
    globetest::resetPlatform();
    globe::monitors = 0;
    globe::trustPoll = -1;
    globe::fnDown = true;  // start-up must clear what an earlier run left
    globe::commandDown = true;
    globe::lastGlobe = 7;
    globetest::stored = 2;
  }
};

// Trusted: the sources go in before the first setting line; "ready" comes first.
TEST_F(WatcherTest, StartsTrustedInOrder) {
  globetest::captureOutput();
  EXPECT_EQ(globe::runWatcher(), 0);
  EXPECT_EQ(globetest::takeLines(), (Lines{"ready", "globe 2"}));
  EXPECT_EQ(globetest::calls,
            (Lines{"prepare", "input", "trusted?", "flags", "keydown",
                   "read com.apple.HIToolbox AppleFnUsageType", "timer 3.0", "run"}));
  EXPECT_FALSE(globe::fnDown);
  EXPECT_FALSE(globe::commandDown);
  EXPECT_EQ(globe::monitors, 2);
}

#ifdef __GLIBC__
// Start-up makes standard output line-buffered, whatever buffering it came with.
TEST_F(WatcherTest, MakesStandardOutputLineBuffered) {
  static char buffer[BUFSIZ];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  ASSERT_EQ(__flbf(stdout), 0);
  globetest::captureOutput();
  globe::runWatcher();
  globetest::takeLines();
  EXPECT_NE(__flbf(stdout), 0);
}
#endif

// Untrusted: "untrusted", then the trust poll every 2.0 s, which stays quiet until the
// permission comes, then stops itself and prints "ready" once.
TEST_F(WatcherTest, WaitsForThePermission) {
  globetest::trusted = false;
  globetest::captureOutput();
  globe::runWatcher();
  EXPECT_EQ(globetest::takeLines(), (Lines{"untrusted", "globe 2"}));
  EXPECT_EQ(globetest::calls,
            (Lines{"prepare", "input", "trusted?", "timer 2.0",
                   "read com.apple.HIToolbox AppleFnUsageType", "timer 3.0", "run"}));

  globetest::captureOutput();
  globetest::fire(2.0);
  globetest::fire(2.0);
  EXPECT_EQ(globetest::takeLines(), Lines{});
  EXPECT_EQ(globetest::flagsHandler, nullptr);

  globetest::trusted = true;
  globetest::captureOutput();
  globetest::fire(2.0);
  globetest::fire(2.0);
  EXPECT_EQ(globetest::takeLines(), Lines{"ready"});
  EXPECT_TRUE(globetest::timers[0].cancelled);
  EXPECT_NE(globetest::flagsHandler, nullptr);
}

// The setting poll runs every 3.0 s whether or not the permission is there.
TEST_F(WatcherTest, PollsTheSettingWhileUntrusted) {
  globetest::trusted = false;
  globetest::captureOutput();
  globe::runWatcher();
  globetest::stored = 3;
  globetest::fire(3.0);
  globetest::fire(3.0);
  EXPECT_EQ(globetest::takeLines(), (Lines{"untrusted", "globe 2", "globe 3"}));
}

// The installed sources feed the key-state machine.
TEST_F(WatcherTest, SourcesFeedTheKeyLines) {
  globetest::captureOutput();
  globe::runWatcher();
  globetest::flagsHandler(globe::kFunctionFlag);
  globetest::keyDownHandler();
  globetest::flagsHandler(0);
  EXPECT_EQ(globetest::takeLines(), (Lines{"ready", "globe 2", "fn-down", "chord", "fn-up"}));
}

// listen installs nothing twice and says "ready" once.
TEST_F(WatcherTest, ListensOnce) {
  globetest::captureOutput();
  globe::listen();
  globe::listen();
  EXPECT_EQ(globetest::takeLines(), Lines{"ready"});
  EXPECT_EQ(globetest::calls, (Lines{"flags", "keydown"}));
}

// A source the platform refuses is not retried, and "ready" comes all the same.
TEST_F(WatcherTest, ReadyEvenWhenRefused) {
  globetest::flagsAccepted = false;
  globetest::keyDownAccepted = false;
  globetest::captureOutput();
  globe::listen();
  EXPECT_EQ(globetest::takeLines(), Lines{"ready"});
  EXPECT_EQ(globe::monitors, 0);
  EXPECT_EQ(globetest::calls, (Lines{"flags", "keydown"}));
}

}  // namespace
