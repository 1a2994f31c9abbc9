// The function-key usage setting reporter: prints "globe N" whenever the stored setting differs
// from what it reported last. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace globe {

// The preferences domain that holds the setting. A view of a literal, so that nothing needs
// destroying when the process ends while the main thread still runs.
extern std::string_view hiToolbox;
// The value last reported; none until the first report.
extern std::optional<std::int64_t> lastGlobe;

// Reads "AppleFnUsageType" in hiToolbox afresh (-1 when it is missing or not an integer) and
// prints "globe " and the value when it differs from lastGlobe, or on the first call.
void reportGlobe();

}  // namespace globe
