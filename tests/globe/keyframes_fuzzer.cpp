// Any stream of evdev records from any number of keyboards, with any time stamps, loop turns and
// unplugs, drives the key lines without a crash and never reaches chord mode without the
// function key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "globe/frameorder_linux.h"
#include "globe/keyframes_linux.h"
#include "globe/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  globe::setFlagsSink(globe::flagsChanged);
  globe::setKeyDownSink(globe::keyDown);
  // Each record takes 6 bytes: device and time stamp, kind, code (2), value (2).
  for (; size >= 6; data += 6, size -= 6) {
    int device = data[0] % 4;
    std::uint16_t code;
    std::int16_t value;
    std::memcpy(&code, data + 2, 2);
    std::memcpy(&value, data + 4, 2);
    input_event record{};
    record.input_event_sec = data[0] / 64;
    record.input_event_usec = data[0] / 4 % 16;
    switch (data[1] % 5) {
      case 0:
        record.type = EV_KEY;
        record.code = code;
        record.value = value % 3;
        globe::queueRecord(device, record);
        break;
      case 1:
        record.type = EV_SYN;
        record.code = SYN_REPORT;
        globe::queueRecord(device, record);
        break;
      case 2:
        record.type = EV_SYN;
        record.code = code % 2 ? SYN_DROPPED : SYN_REPORT;
        globe::queueRecord(device, record);
        break;
      case 3:
        globe::feedQueued();  // the end of a loop turn
        break;
      default:
        globe::unplugKeyboard(device);
    }
    if (globe::commandDown && !globe::fnDown) std::abort();
  }
  for (int device = 0; device < 4; ++device) globe::unplugKeyboard(device);
  globe::feedQueued();                                    // the end of the turn in which they went
  if (globe::fnDown || globe::commandDown) std::abort();  // every key released at the end
  return 0;
}
