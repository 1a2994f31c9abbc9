/*
 * Starts the watcher in its test bed with a private environment and reads its lines under a time
 * limit. Homes made on the way go into a shared list, whose folders a global test environment
 * deletes after the tests.
 */
#include "watch_process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

namespace globetest {
namespace {

// The private homes made by this test process, removed when it ends.
std::vector<std::string> homes;

class RemoveHomes : public testing::Environment {
  void TearDown() override {
    for (const std::string& home : homes) std::filesystem::remove_all(home);
  }
};
// GoogleTest takes ownership of the object, so it must not be deleted here.
testing::Environment* const removeHomes = testing::AddGlobalTestEnvironment(new RemoveHomes);

}  // namespace

std::vector<std::string> privateHome() {
  std::string base = testing::TempDir() + "globe-XXXXXX";
  // Fills in the X's in place, so base then names the real folder.
  if (!mkdtemp(base.data())) return {};
  homes.push_back(base);
  return {"HOME=" + base, "XDG_CONFIG_HOME=" + base + "/config", "XDG_RUNTIME_DIR=" + base,
          "XDG_CACHE_HOME=" + base + "/cache", "DBUS_SESSION_BUS_ADDRESS"};
}

Lines readLines(testsupport::Child& child, size_t count) {
  Lines lines;
  while (lines.size() < count) {
    std::optional<std::string> line = testsupport::readLine(child, kBound);
    if (!line) break;
    lines.push_back(*line);
  }
  return lines;
}

void expectCleanEnd(testsupport::Child& child) {
  // The watcher ends when its input closes, so this comes before the waits.
  testsupport::closeInput(child);
  EXPECT_EQ(testsupport::readFor(child, kBound), "");
  EXPECT_EQ(testsupport::waitExit(child, kBound), 0);
  EXPECT_EQ(child.errText, "");
}

testsupport::Child startInBed(const std::vector<std::string>& steps) {
  std::vector<std::string> argv = {kTestbed, kKeyboards, kWatch};
  argv.insert(argv.end(), steps.begin(), steps.end());
  testsupport::ProcessOptions options;
  options.env = privateHome();
  return testsupport::startProcess(argv, options);
}

}  // namespace globetest
