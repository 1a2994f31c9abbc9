// Records of several keyboards read in one loop turn reach the evdev translation in the order
// they were made, frame by frame.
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

enum class Step { record, turnEnd, unplug };

// One record of a keyboard stamped `ms` milliseconds; or the end of a loop turn; or an unplug.
struct Entry {
  Step step;
  int device = 0;
  long ms = 0;
  unsigned short type = 0;
  unsigned short code = 0;
  int value = 0;
};

Entry key(int device, long ms, unsigned short code, int value) {
  return {Step::record, device, ms, EV_KEY, code, value};
}
Entry sync(int device, long ms) {
  return {Step::record, device, ms, EV_SYN, SYN_REPORT, 0};
}
Entry dropped(int device, long ms) {
  return {Step::record, device, ms, EV_SYN, SYN_DROPPED, 0};
}
const Entry turnEnd{Step::turnEnd};
Entry unplug(int device) {
  return {Step::unplug, device};
}

void run(const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    if (entry.step == Step::turnEnd) {
      globe::feedQueued();
    } else if (entry.step == Step::unplug) {
      globe::unplugKeyboard(entry.device);
    } else {
      input_event record{};
      record.input_event_sec = entry.ms / 1000;
      record.input_event_usec = entry.ms % 1000 * 1000;
      record.type = entry.type;
      record.code = entry.code;
      record.value = entry.value;
      globe::queueRecord(entry.device, record);
    }
  }
}

struct Case {
  const char* name;
  std::vector<Entry> entries;
  Events expected;
};

const Case kCases[] = {
    // fn down and up on one keyboard, a key struck between them on another, read in one turn.
    {"ChordAcrossKeyboards",
     {key(1, 1000, KEY_FN, 1), sync(1, 1000), key(1, 1200, KEY_FN, 0), sync(1, 1200),
      key(2, 1100, KEY_A, 1), sync(2, 1100), key(2, 1150, KEY_A, 0), sync(2, 1150), turnEnd},
     {"flags 800000", "key", "flags 0"}},
    {"NothingBeforeTheTurnEnds", {key(1, 1000, KEY_FN, 1), sync(1, 1000)}, {}},
    // Control of one keyboard and fn of another in one frame each: two changes, in time order.
    {"FramesStayWhole",
     {key(2, 2000, KEY_FN, 1), key(2, 2000, KEY_A, 1), sync(2, 2000), key(1, 1000, KEY_LEFTCTRL, 1),
      sync(1, 1000), turnEnd},
     {"flags 40000", "flags 840000", "key"}},
    {"AlikeStampsKeepQueueOrder",
     {key(2, 1000, KEY_FN, 1), sync(2, 1000), key(1, 1000, KEY_LEFTCTRL, 1), sync(1, 1000),
      turnEnd},
     {"flags 800000", "flags 840000"}},
    // A keyboard's own frames are never reordered, whatever their stamps say.
    {"EachKeyboardKeepsItsOrder",
     {key(1, 3000, KEY_FN, 1), sync(1, 3000), key(1, 1000, KEY_FN, 0), sync(1, 1000),
      key(2, 2000, KEY_A, 1), sync(2, 2000), turnEnd},
     {"key", "flags 800000", "flags 0"}},
    // The rest of a frame waits for its SYN_REPORT in a later turn; others go on.
    {"IncompleteFrameWaits",
     {key(1, 1000, KEY_FN, 1), key(2, 1100, KEY_A, 1), sync(2, 1100), turnEnd, sync(1, 1000),
      turnEnd},
     {"key", "flags 800000"}},
    // Records lost: the key before the drop is discarded, the state after it counts.
    {"DroppedFrameGoesWhole",
     {key(1, 1000, KEY_A, 1), dropped(1, 1000), key(1, 1000, KEY_FN, 1), sync(1, 1000),
      key(2, 900, KEY_LEFTSHIFT, 1), sync(2, 900), turnEnd},
     {"flags 20000", "flags 820000"}},
    // An unplugged keyboard's frames go first, in order with the others, then its keys are up.
    {"UnplugFeedsWhatIsQueued",
     {key(1, 1000, KEY_FN, 1), sync(1, 1000), key(2, 1100, KEY_A, 1), sync(2, 1100),
      key(1, 1200, KEY_LEFTCTRL, 1), unplug(1), turnEnd},
     {"flags 800000", "key", "flags 0"}},
    {"UnplugForgetsTheIncompleteFrame",
     {key(1, 1000, KEY_FN, 1), unplug(1), key(1, 2000, KEY_A, 1), sync(1, 2000), turnEnd},
     {"key"}},
};

// Each sequence of queued records and loop turns gives exactly its flags changes and key-downs.
TEST(FrameOrderTest, FeedsFramesInTimeOrder) {
  globe::setFlagsSink(recordFlags);
  globe::setKeyDownSink(recordKeyDown);
  for (const Case& test : kCases) {
    events.clear();
    run(test.entries);
    EXPECT_EQ(events, test.expected) << test.name;
    // The next case starts with nothing queued and no key held.
    run({turnEnd, unplug(1), unplug(2)});
  }
}

}  // namespace
