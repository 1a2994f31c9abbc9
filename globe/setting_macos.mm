// The function-key setting on macOS: Core Foundation's application preferences, synchronised
// before every read so that a change that System Settings made since the last read is seen.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <optional>
#include <string>

#include "globe/platform.h"

namespace globe {
namespace {

// A new string holding `text`, or null when it is not UTF-8. The caller releases it.
CFStringRef copyString(const std::string& text) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                 static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

// The value when it is an integer number that fits 64 signed bits. Booleans are no numbers
// here (they have a type of their own), and fractional numbers are left out.
std::optional<std::int64_t> integerOf(CFPropertyListRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID()) return std::nullopt;
  CFNumberRef number = static_cast<CFNumberRef>(value);
  if (CFNumberIsFloatType(number)) return std::nullopt;
  std::int64_t integer = 0;
  if (!CFNumberGetValue(number, kCFNumberSInt64Type, &integer)) return std::nullopt;
  return integer;
}

}  // namespace

std::optional<std::int64_t> readIntegerSetting(const std::string& domain, const std::string& key) {
  CFStringRef domainName = copyString(domain);
  CFStringRef keyName = copyString(key);
  std::optional<std::int64_t> result;
  if (domainName != nullptr && keyName != nullptr) {
    CFPreferencesAppSynchronize(domainName);  // a failure still leaves the last known value
    CFPropertyListRef value = CFPreferencesCopyAppValue(keyName, domainName);
    result = integerOf(value);
    if (value != nullptr) CFRelease(value);
  }
  if (keyName != nullptr) CFRelease(keyName);
  if (domainName != nullptr) CFRelease(domainName);
  return result;
}

}  // namespace globe
