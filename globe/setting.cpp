/*
 * Compares each fresh reading with the last one printed; a missing setting counts as -1, so while
 * it stays missing, "globe -1" appears once.
 */
#include "globe/setting.h"

#include <string>

#include "globe/keys.h"
#include "globe/platform.h"

namespace globe {

std::string_view hiToolbox = "com.apple.HIToolbox";
std::optional<std::int64_t> lastGlobe;

void reportGlobe() {
  std::int64_t value = readIntegerSetting(std::string(hiToolbox), "AppleFnUsageType").value_or(-1);
  if (lastGlobe && *lastGlobe == value) return;
  lastGlobe = value;
  say("globe " + std::to_string(value));
}

}  // namespace globe
