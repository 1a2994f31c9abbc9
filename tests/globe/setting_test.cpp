// The setting reporter: one "globe N" line whenever the stored value differs from the last one.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "globe/setting.h"
#include "output_capture.h"

namespace {

struct Poll {
  std::optional<std::int64_t> stored;  // none: missing, or a value that is not an integer
  const char* line;                    // "" for none
};

struct Case {
  const char* name;
  std::vector<Poll> polls;
};

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

const Case kCases[] = {
    {"AbsentAtStart", {{std::nullopt, "globe -1"}, {std::nullopt, ""}, {std::nullopt, ""}}},
    {"ChangedOnce", {{1, "globe 1"}, {2, "globe 2"}, {2, ""}, {2, ""}}},
    {"RemovedAndStoredAgain", {{0, "globe 0"}, {std::nullopt, "globe -1"}, {0, "globe 0"}}},
    {"StoredMinusOneReadsLikeAbsent", {{std::nullopt, "globe -1"}, {-1, ""}, {std::nullopt, ""}}},
    {"FullRange", {{kMax, "globe 9223372036854775807"}, {kMin, "globe -9223372036854775808"}}},
    {"FirstReportAlwaysPrints", {{-1, "globe -1"}}},
};

// Each poll prints exactly when the value read differs from the one reported last.
TEST(ReportGlobeTest, PrintsOnlyChanges) {
  for (const Case& test : kCases) {
    globetest::resetPlatform();
    globe::lastGlobe.reset();
    std::vector<std::string> expected;
    globetest::captureOutput();
    for (const Poll& poll : test.polls) {
      globetest::stored = poll.stored;
      globe::reportGlobe();
      if (*poll.line) expected.push_back(poll.line);
    }
    EXPECT_EQ(globetest::takeLines(), expected) << test.name;
  }
}

// The value comes from the key "AppleFnUsageType" of the HIToolbox domain, read afresh each time.
TEST(ReportGlobeTest, ReadsTheFnUsageKeyEveryTime) {
  globetest::resetPlatform();
  globe::lastGlobe.reset();
  globetest::captureOutput();
  globe::reportGlobe();
  globe::reportGlobe();
  globetest::takeLines();
  std::vector<std::string> reads(2, "read com.apple.HIToolbox AppleFnUsageType");
  EXPECT_EQ(globetest::calls, reads);
  EXPECT_EQ(globe::lastGlobe, std::optional<std::int64_t>(-1));
}

}  // namespace
