// Standard error of the programs (main/quiet_stderr.h), through a probe that includes the header
// as they do: nothing written there reaches whoever started the process, except, in a
// sanitizer build, the sanitizers' reports, so that a fault still shows in the tests.
#include <gtest/gtest.h>

#include <string>

#include "process.h"

namespace {

TEST(QuietStderrTest, NothingReachesStandardError) {
  testsupport::ProcessResult result = testsupport::runProcess({QUIET_PROBE, "print"}, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
}

TEST(QuietStderrTest, SanitizerReportsStillDo) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a build without sanitizers";
#endif
  struct Case {
    const char* fault;
    const char* report;
  } cases[] = {{"address", "ERROR: AddressSanitizer: heap-buffer-overflow"},
               {"undefined", "runtime error: signed integer overflow"},
               {"leak", "ERROR: LeakSanitizer: detected memory leaks"}};
  for (const Case& c : cases) {
    testsupport::ProcessResult result = testsupport::runProcess({QUIET_PROBE, c.fault}, "");
    EXPECT_NE(result.exitCode, 0) << c.fault;
    EXPECT_NE(result.err.find(c.report), std::string::npos) << c.fault << ": " << result.err;
  }
}

}  // namespace
