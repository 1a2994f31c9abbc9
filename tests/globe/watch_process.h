// Shared by the process tests of globe-watch: the programs under test, private homes, and
// reading the watcher's lines.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "process.h"

namespace globetest {

using Lines = std::vector<std::string>;

inline const std::string kWatch = GLOBE_WATCH;
inline const std::string kTestbed = GLOBE_TESTBED;
inline const std::string kKeyboards = KEYBOARDS_DIR;
inline const std::string kEvents = EVENTS_DIR;
inline const std::string kInotifyFailsInit = INOTIFY_FAILS_INIT;
inline const std::string kInotifyFailsWatch = INOTIFY_FAILS_WATCH;
// Generous: what must happen happens long before.
inline constexpr std::chrono::milliseconds kBound = std::chrono::seconds(20);

// A fresh home and runtime folder, so that nothing is read from or left in the real ones, as
// environment entries for ProcessOptions; removed when the test process ends.
std::vector<std::string> privateHome();

// The next `count` lines of the child's output, fewer when it ends or stays silent for kBound.
Lines readLines(testsupport::Child& child, size_t count);

// Closes standard input and expects the end: status 0, nothing more printed, no error text.
void expectCleanEnd(testsupport::Child& child);

// globe-watch in a test bed; `steps` as globe-testbed takes them.
testsupport::Child startInBed(const std::vector<std::string>& steps);

}  // namespace globetest
