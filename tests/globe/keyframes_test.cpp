// The evdev translation: held modifiers of all keyboards become one modifier set per frame,
// key presses become key-downs after the frame's flags change; records of several keyboards read
// in one loop turn reach it in the order they were made, frame by frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "globe/frameorder_linux.h"
#include "globe/keyframes_linux.h"

namespace {

using Events = std::vector<std::string>;
Events events;

void recordFlags(std::uint64_t modifiers) {
  char text[32];
  std::snprintf(text, sizeof text, "flags %llx", static_cast<unsigned long long>(modifiers));
  events.push_back(text);
}
void recordKeyDown() {
  events.push_back("key");
}

// One record of a keyboard, stamped `ms` milliseconds; or the keyboard unplugged; or the end
// of a loop turn.
struct Record {
  int device;
  unsigned short type;
  unsigned short code;
  int value;
  bool drop = false;
  bool turnEnd = false;
  long ms = 0;
};

Record key(int device, unsigned short code, int value, long ms = 0) {
  return {device, EV_KEY, code, value, false, false, ms};
}
Record sync(int device, long ms = 0) {
  return {device, EV_SYN, SYN_REPORT, 0, false, false, ms};
}
Record dropped(int device, long ms = 0) {
  return {device, EV_SYN, SYN_DROPPED, 0, false, false, ms};
}
Record unplug(int device) {
  return {device, 0, 0, 0, true};
}
const Record turnEnd{0, 0, 0, 0, false, true};

input_event evdevRecord(const Record& record) {
  input_event event{};
  event.input_event_sec = record.ms / 1000;
  event.input_event_usec = record.ms % 1000 * 1000;
  event.type = record.type;
  event.code = record.code;
  event.value = record.value;
  return event;
}

// Feeds each record at once.
void feed(const std::vector<Record>& records) {
  for (const Record& record : records) {
    if (record.drop)
      globe::dropKeyboard(record.device);
    else
      globe::feedRecord(record.device, evdevRecord(record));
  }
}

// Queues the records as the main loop does, feeding them at each turn's end.
void queue(const std::vector<Record>& records) {
  for (const Record& record : records) {
    if (record.turnEnd)
      globe::feedQueued();
    else if (record.drop)
      globe::unplugKeyboard(record.device);
    else
      globe::queueRecord(record.device, evdevRecord(record));
  }
}

struct Case {
  const char* name;
  std::vector<Record> records;
  Events expected;
};

const Case kCases[] = {
    {"FnPressAndRelease",
     {key(1, KEY_FN, 1), sync(1), key(1, KEY_FN, 0), sync(1)},
     {"flags 800000", "flags 0"}},
    {"ChangesInOneFrameAreOneChange",
     {key(1, KEY_FN, 1), key(1, KEY_LEFTCTRL, 1), sync(1)},
     {"flags 840000"}},
    {"NothingBeforeTheFrameEnds", {key(1, KEY_FN, 1), key(1, KEY_A, 1)}, {}},
    {"FlagsComeBeforeTheFramesKeys",
     {key(1, KEY_A, 1), key(1, KEY_FN, 1), sync(1), key(1, KEY_A, 0), sync(1)},
     {"flags 800000", "key"}},
    {"LeftAndRightControlAreOneFlag",
     {key(1, KEY_LEFTCTRL, 1), sync(1), key(1, KEY_RIGHTCTRL, 1), sync(1), key(1, KEY_LEFTCTRL, 0),
      sync(1), key(1, KEY_RIGHTCTRL, 0), sync(1)},
     {"flags 40000", "flags 0"}},
    {"EveryModifierMapsToItsBit",
     {key(1, KEY_RIGHTSHIFT, 1), sync(1), key(1, KEY_LEFTALT, 1), sync(1), key(1, KEY_RIGHTMETA, 1),
      sync(1), key(1, KEY_CAPSLOCK, 1), sync(1)},
     {"flags 20000", "flags a0000", "flags 1a0000", "flags 1b0000"}},
    {"TwoKeyboardsCombine",
     {key(1, KEY_LEFTCTRL, 1), sync(1), key(2, KEY_FN, 1), sync(2), key(1, KEY_LEFTCTRL, 0),
      sync(1), key(2, KEY_FN, 0), sync(2)},
     {"flags 40000", "flags 840000", "flags 800000", "flags 0"}},
    {"SameKeyOnTwoKeyboardsHeldUntilBothRelease",
     {key(1, KEY_FN, 1), sync(1), key(2, KEY_FN, 1), sync(2), key(1, KEY_FN, 0), sync(1),
      key(2, KEY_FN, 0), sync(2)},
     {"flags 800000", "flags 0"}},
    {"RepeatsAreKeyDownsButDoNotChangeFlags",
     {key(1, KEY_FN, 1), sync(1), key(1, KEY_A, 1), sync(1), key(1, KEY_A, 2), sync(1),
      key(1, KEY_FN, 2), sync(1), key(1, KEY_A, 0), sync(1)},
     {"flags 800000", "key", "key"}},
    {"ButtonsAndReleasesAreNoKeyDowns",
     {key(1, BTN_LEFT, 1), key(1, BTN_SOUTH, 1), key(1, KEY_B, 0), key(1, KEY_FN, 1), sync(1)},
     {"flags 800000"}},
    {"DroppedEventsResynchronise",
     {key(1, KEY_FN, 1), key(1, KEY_LEFTSHIFT, 1), sync(1), key(1, KEY_A, 1), dropped(1),
      key(1, KEY_FN, 0), key(1, KEY_Q, 1), sync(1), key(1, KEY_W, 1), sync(1)},
     {"flags 820000", "flags 20000", "key"}},
    {"UnplugReleasesItsKeys",
     {key(1, KEY_FN, 1), key(1, KEY_LEFTCTRL, 1), sync(1), key(2, KEY_LEFTSHIFT, 1), sync(2),
      key(1, KEY_A, 1), unplug(1), key(2, KEY_LEFTSHIFT, 0), sync(2)},
     {"flags 840000", "flags 860000", "flags 20000", "flags 0"}},
    {"UnplugWithNothingHeldIsQuiet", {key(1, KEY_A, 1), sync(1), unplug(1)}, {"key"}},
    {"OtherEventTypesAreIgnored",
     {{1, EV_MSC, MSC_SCAN, 0x70004}, {1, EV_LED, LED_CAPSL, 1}, sync(1)},
     {}},
};

class KeyFramesTest : public testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    globe::setFlagsSink(recordFlags);
    globe::setKeyDownSink(recordKeyDown);
  }
  void TearDown() override {
    // Unplug everything so the next case starts with no key held.
    for (int device = 1; device <= 3; ++device) globe::dropKeyboard(device);
  }
};

// Each record sequence gives exactly its flags changes and key-downs.
TEST_F(KeyFramesTest, TranslatesRecordSequences) {
  for (const Case& test : kCases) {
    events.clear();
    feed(test.records);
    EXPECT_EQ(events, test.expected) << test.name;
    TearDown();
  }
}

// Modifiers already held when a keyboard is opened are no change; their release is.
TEST_F(KeyFramesTest, KeysHeldAtOpenAreNoChange) {
  globe::holdAtOpen(1, KEY_FN);
  globe::holdAtOpen(1, KEY_A);  // not a modifier: ignored
  feed({key(1, KEY_A, 1), sync(1), key(1, KEY_FN, 0), sync(1), key(1, KEY_B, 1), sync(1)});
  EXPECT_EQ(events, (Events{"key", "flags 0", "key"}));
}

// Key-down events are the keyboard's keys; modifiers and buttons are not.
TEST_F(KeyFramesTest, KnowsWhichCodesAreKeys) {
  for (int code : {KEY_ESC, KEY_A, KEY_SPACE, KEY_F1, KEY_VOLUMEUP, KEY_FN_ESC, KEY_OK})
    EXPECT_TRUE(globe::countsAsKeyDown(static_cast<unsigned>(code))) << code;
  for (int code : {0, KEY_FN, KEY_LEFTMETA, KEY_CAPSLOCK, BTN_LEFT, BTN_SOUTH, BTN_TOUCH,
                   BTN_DPAD_UP, BTN_TRIGGER_HAPPY1, KEY_MAX + 1})
    EXPECT_FALSE(globe::countsAsKeyDown(static_cast<unsigned>(code))) << code;
}

// Queued records, with their time stamps.
const Case kOrderCases[] = {
    // fn down and up on one keyboard, a key struck between them on another, read in one turn.
    {"ChordAcrossKeyboards",
     {key(1, KEY_FN, 1, 1000), sync(1, 1000), key(1, KEY_FN, 0, 1200), sync(1, 1200),
      key(2, KEY_A, 1, 1100), sync(2, 1100), key(2, KEY_A, 0, 1150), sync(2, 1150), turnEnd},
     {"flags 800000", "key", "flags 0"}},
    {"NothingBeforeTheTurnEnds", {key(1, KEY_FN, 1, 1000), sync(1, 1000)}, {}},
    // fn and a key in one frame of one keyboard, Control earlier on another: Control, then that
    // whole frame.
    {"FramesStayWhole",
     {key(2, KEY_FN, 1, 2000), key(2, KEY_A, 1, 2000), sync(2, 2000), key(1, KEY_LEFTCTRL, 1, 1000),
      sync(1, 1000), turnEnd},
     {"flags 40000", "flags 840000", "key"}},
    {"AlikeStampsKeepQueueOrder",
     {key(2, KEY_FN, 1, 1000), sync(2, 1000), key(1, KEY_LEFTCTRL, 1, 1000), sync(1, 1000),
      turnEnd},
     {"flags 800000", "flags 840000"}},
    // A keyboard's own frames are never reordered, whatever their stamps say.
    {"EachKeyboardKeepsItsOrder",
     {key(1, KEY_FN, 1, 3000), sync(1, 3000), key(1, KEY_FN, 0, 1000), sync(1, 1000),
      key(2, KEY_A, 1, 2000), sync(2, 2000), turnEnd},
     {"key", "flags 800000", "flags 0"}},
    // The rest of a frame waits for its SYN_REPORT in a later turn; others go on.
    {"IncompleteFrameWaits",
     {key(1, KEY_FN, 1, 1000), key(2, KEY_A, 1, 1100), sync(2, 1100), turnEnd, sync(1, 1000),
      turnEnd},
     {"key", "flags 800000"}},
    // Records lost: the key before the drop is discarded, the state after it counts.
    {"DroppedFrameGoesWhole",
     {key(1, KEY_A, 1, 1000), dropped(1, 1000), key(1, KEY_FN, 1, 1000), sync(1, 1000),
      key(2, KEY_LEFTSHIFT, 1, 900), sync(2, 900), turnEnd},
     {"flags 20000", "flags 820000"}},
    // An unplugged keyboard's frames go in order with the others, then its keys are up.
    {"UnplugFeedsWhatIsQueued",
     {key(1, KEY_FN, 1, 1000), sync(1, 1000), key(2, KEY_A, 1, 1100), sync(2, 1100),
      key(1, KEY_LEFTCTRL, 1, 1200), unplug(1), turnEnd},
     {"flags 800000", "key", "flags 0"}},
    {"UnplugForgetsTheIncompleteFrame",
     {key(1, KEY_FN, 1, 1000), unplug(1), key(1, KEY_A, 1, 2000), sync(1, 2000), turnEnd},
     {"key"}},
    // Keyboards served in the order 1, 3, 2: fn down and up on 2 with a key struck on 1 between
    // them, and 3 hangs up before 2 is read. The hang-up feeds nothing early.
    {"HangUpKeepsTheTurnsOrder",
     {key(1, KEY_A, 1, 1100), sync(1, 1100), unplug(3), key(2, KEY_FN, 1, 1000), sync(2, 1000),
      key(2, KEY_FN, 0, 1200), sync(2, 1200), turnEnd},
     {"flags 800000", "key", "flags 0"}},
    // The keys of a keyboard that hung up are released after every frame of that turn, also
    // those stamped later than its own.
    {"HangUpReleasesAfterTheTurnsFrames",
     {key(3, KEY_LEFTCTRL, 1, 900), sync(3, 900), turnEnd, key(1, KEY_A, 1, 1100), sync(1, 1100),
      key(3, KEY_LEFTSHIFT, 1, 1050), sync(3, 1050), unplug(3), key(2, KEY_FN, 1, 1000),
      sync(2, 1000), key(2, KEY_FN, 0, 1200), sync(2, 1200), turnEnd},
     {"flags 40000", "flags 840000", "flags 860000", "key", "flags 60000", "flags 0"}},
};

// Each sequence of queued records and loop turns gives exactly its flags changes and key-downs.
TEST_F(KeyFramesTest, FeedsFramesInTimeOrder) {
  for (const Case& test : kOrderCases) {
    events.clear();
    queue(test.records);
    EXPECT_EQ(events, test.expected) << test.name;
    // The next case starts with nothing queued and no key held.
    queue({turnEnd, unplug(1), unplug(2), unplug(3), turnEnd});
  }
}

}  // namespace
