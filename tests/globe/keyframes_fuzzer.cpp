// Any stream of evdev records from any number of keyboards, unplugs included, drives the key
// lines without a crash and never reaches chord mode without the function key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "globe/keyframes_linux.h"
#include "globe/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  globe::setFlagsSink(globe::flagsChanged);
  globe::setKeyDownSink(globe::keyDown);
  // Each record takes 6 bytes: device, kind, code (2), value (2).
  for (; size >= 6; data += 6, size -= 6) {
    int device = data[0] % 4;
    std::uint16_t code;
    std::int16_t value;
    std::memcpy(&code, data + 2, 2);
    std::memcpy(&value, data + 4, 2);
    input_event record{};
    switch (data[1] % 4) {
      case 0:
        record.type = EV_KEY;
        record.code = code;
        record.value = value % 3;
        break;
      case 1:
        record.type = EV_SYN;
        record.code = SYN_REPORT;
        break;
      case 2:
        record.type = EV_SYN;
        record.code = code % 2 ? SYN_DROPPED : SYN_REPORT;
        break;
      default:
        globe::dropKeyboard(device);
        continue;
    }
    globe::feedRecord(device, record);
    if (globe::commandDown && !globe::fnDown) std::abort();
  }
  for (int device = 0; device < 4; ++device) globe::dropKeyboard(device);
  if (globe::fnDown || globe::commandDown) std::abort();  // every key released at the end
  return 0;
}
