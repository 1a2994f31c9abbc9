// The real `unlock` program against a real polkit daemon on a private system bus. polkit
// authorizes root without asking, so the program runs as the unprivileged user nobody.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "polkit_session.h"
#include "process.h"

namespace {

constexpr uid_t nobody = 65534;
const std::string fixtures = UNLOCK_FIXTURES;
const std::string actionPath = std::string(POLKIT_ACTION_DIR) + "/app.tremona.unlock.policy";
const std::string rulesPath = "/etc/polkit-1/rules.d/10-tremona-unlock-test.rules";
// The first line of every rules fixture: what marks a file at rulesPath as one of ours.
const std::string rulesMark = "// Answers the unlock action for the test user";

enum class Action { installed, absent };

class UnlockProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "starting polkitd and placing its files needs root";
    char pattern[] = "/tmp/unlock-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // The program runs as nobody and must reach the bus socket in here.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all |
                                          std::filesystem::perms::group_exec |
                                          std::filesystem::perms::others_exec);
  }

  void TearDown() override {
    testsupport::stopProcess(polkitd);
    testsupport::stopProcess(bus);
    restoreFile(rules);
    restoreFile(leftOver);
    restoreFile(action);
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  // Puts the action in place (or takes it away) and the rules file named, if any, then starts
  // a bus and polkitd, which reads both at its start.
  void startPolkit(Action wanted, const std::string& rulesFile) {
    recoverFile(actionPath);
    removeLeftOverRules();
    if (HasFatalFailure()) return;
    if (wanted == Action::installed) {
      std::optional<std::string> policy = readFile(UNLOCK_POLICY);
      ASSERT_TRUE(policy);
      ASSERT_TRUE(placeFile(action, actionPath, *policy));
    } else {
      ASSERT_TRUE(removeFile(action, actionPath));
    }
    if (!rulesFile.empty()) {
      std::optional<std::string> text = readFile(fixtures + "/" + rulesFile);
      ASSERT_TRUE(text);
      ASSERT_TRUE(placeFile(rules, rulesPath, *text));
    }
    startBus();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(startPolkitd(polkitd, address)) << "polkitd did not start";
  }

  // A run that was killed before its tear-down leaves its rules file in polkit's folder, where
  // it would answer for every later run: ours (by its name and first line) goes first. A file
  // of another kind at that path is left alone and fails the test.
  void removeLeftOverRules() {
    std::optional<std::string> text = readFile(rulesPath);
    if (!text) return;
    ASSERT_EQ(text->rfind(rulesMark, 0), 0u) << rulesPath << " is not ours; left in place";
    ASSERT_EQ(std::remove(rulesPath.c_str()), 0) << rulesPath;
  }

  void startBus() {
    std::optional<std::string> started =
        startSystemBus(bus, fixtures + "/system-bus.conf", dir + "/system_bus_socket");
    ASSERT_TRUE(started) << "dbus-daemon did not start";
    address = *started;
  }

  // Runs the program as nobody with the bus at `busAddress`, standard input closed at once.
  testsupport::ProcessResult runUnlock(const std::string& busAddress) {
    testsupport::ProcessOptions options;
    options.env = {"DBUS_SYSTEM_BUS_ADDRESS=" + busAddress};
    options.uid = nobody;
    options.gid = nobody;
    return testsupport::runProcess({UNLOCK_BINARY}, "", options);
  }

  std::string dir;
  std::string address;
  testsupport::Child bus;
  testsupport::Child polkitd;
  PlacedFile action;
  PlacedFile rules;
  PlacedFile leftOver;  // a rules file that a test leaves as an interrupted run would
};

struct AnswerCase {
  const char* name;
  const char* rulesFile;  // empty: the action's own defaults decide
  int status;
};

// Stable, readable test names in CTest.
void PrintTo(const AnswerCase& answer, std::ostream* out) {
  *out << (*answer.rulesFile ? answer.rulesFile : "no rules") << " -> " << answer.status;
}

class UnlockAnswerTest : public UnlockProcessTest,
                         public ::testing::WithParamInterface<AnswerCase> {};

// polkit's answer for the program's own process is the exit status: yes 0; no, authentication
// with no agent to ask, and the defaults outside an active session 1. Nothing is printed.
TEST_P(UnlockAnswerTest, PolkitAnswerBecomesExitStatus) {
  startPolkit(Action::installed, GetParam().rulesFile);
  if (HasFatalFailure()) return;
  testsupport::ProcessResult result = runUnlock(address);
  EXPECT_EQ(result.exitCode, GetParam().status);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Rules, UnlockAnswerTest,
                         ::testing::Values(AnswerCase{"Yes", "yes.rules", 0},
                                           AnswerCase{"No", "no.rules", 1},
                                           AnswerCase{"AuthSelfWithoutAgent", "auth-self.rules", 1},
                                           AnswerCase{"DefaultsOutsideSession", "", 1}),
                         [](const ::testing::TestParamInfo<AnswerCase>& test) {
                           return test.param.name;
                         });

class LeftOverRulesTest : public UnlockProcessTest,
                          public ::testing::WithParamInterface<const char*> {};

// A "yes" rules file that an interrupted run left behind answers nothing, with or without a
// rules file of this run, and it is gone when the run's own file is taken away.
TEST_P(LeftOverRulesTest, RulesLeftByAnInterruptedRunAreCleared) {
  std::optional<std::string> yes = readFile(fixtures + "/yes.rules");
  ASSERT_TRUE(yes);
  ASSERT_TRUE(placeFile(leftOver, rulesPath, *yes));
  startPolkit(Action::installed, GetParam());
  if (HasFatalFailure()) return;
  EXPECT_EQ(runUnlock(address).exitCode, 1);
  restoreFile(rules);
  EXPECT_FALSE(readFile(rulesPath));
}

INSTANTIATE_TEST_SUITE_P(Rules, LeftOverRulesTest, ::testing::Values("", "no.rules"),
                         [](const ::testing::TestParamInfo<const char*>& test) {
                           return *test.param ? "WithRulesOfItsOwn" : "WithoutRules";
                         });

// The action that a killed run had taken away is back before the next run starts polkitd.
TEST_F(UnlockProcessTest, ActionTakenAwayByAKilledRunComesBack) {
  std::optional<std::string> policy = readFile(UNLOCK_POLICY);
  ASSERT_TRUE(policy);
  ASSERT_TRUE(placeFile(action, actionPath, *policy));  // installed, as on a desktop
  PlacedFile killedRun;
  ASSERT_TRUE(removeFile(killedRun, actionPath));
  EXPECT_FALSE(readFile(actionPath));
  // The run is killed here: nothing restores killedRun.
  startPolkit(Action::installed, "yes.rules");
  if (HasFatalFailure()) return;
  EXPECT_FALSE(readFile(savedPath(actionPath)));
  EXPECT_EQ(readFile(actionPath), policy);
  EXPECT_EQ(runUnlock(address).exitCode, 0);
}

// Whether `pid` has ended (gone, or a zombie that nobody reaps yet).
bool ended(pid_t pid) {
  std::optional<std::string> stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string::size_type name = stat->rfind(')');
  return name == std::string::npos || stat->compare(name, 3, ") Z") == 0;
}

// A test run that is killed before its tear-down takes its bus and polkitd with it.
TEST_F(UnlockProcessTest, KilledRunLeavesNoDaemonsBehind) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t run = fork();
  ASSERT_GE(run, 0);
  if (run == 0) {
    // The run: starts both daemons, tells their ids, and waits to be killed.
    close(report[0]);
    std::optional<std::string> started =
        startSystemBus(bus, fixtures + "/system-bus.conf", dir + "/system_bus_socket");
    if (!started || !startPolkitd(polkitd, *started)) _exit(1);
    pid_t daemons[2] = {bus.pid, polkitd.pid};
    if (write(report[1], daemons, sizeof daemons) != sizeof daemons) _exit(1);
    pause();
    _exit(0);
  }
  close(report[1]);
  pid_t daemons[2];
  ssize_t got = read(report[0], daemons, sizeof daemons);
  close(report[0]);
  kill(run, SIGKILL);
  waitpid(run, nullptr, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof daemons)) << "the daemons did not start";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(ended(daemons[0]) && ended(daemons[1])) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (pid_t daemon : daemons) {
    EXPECT_TRUE(ended(daemon)) << "process " << daemon << " outlived its test";
    if (!ended(daemon)) kill(daemon, SIGKILL);
  }
}

// Standard input is never read: the answer comes while the host keeps it open.
TEST_F(UnlockProcessTest, AnswersWithStandardInputOpen) {
  startPolkit(Action::installed, "yes.rules");
  if (HasFatalFailure()) return;
  testsupport::ProcessOptions options;
  options.env = {"DBUS_SYSTEM_BUS_ADDRESS=" + address};
  options.uid = nobody;
  options.gid = nobody;
  testsupport::Child child = testsupport::startProcess({UNLOCK_BINARY}, options);
  ASSERT_GT(child.pid, 0);
  int status = testsupport::waitExit(child, std::chrono::minutes(1));
  std::string out = testsupport::readFor(child, std::chrono::milliseconds(0));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(child.errText, "");
  testsupport::stopProcess(child);
}

// With the action not installed the check is not available: 2, even where a rule would say yes.
TEST_F(UnlockProcessTest, ActionNotInstalledIsUnavailable) {
  startPolkit(Action::absent, "yes.rules");
  if (HasFatalFailure()) return;
  testsupport::ProcessResult result = runUnlock(address);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

// A system bus without polkitd on it: 2.
TEST_F(UnlockProcessTest, NoPolkitDaemonIsUnavailable) {
  startBus();
  if (HasFatalFailure()) return;
  testsupport::ProcessResult result = runUnlock(address);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

// No system bus at all (the address names a socket nobody listens on): 2.
TEST_F(UnlockProcessTest, NoSystemBusIsUnavailable) {
  testsupport::ProcessResult result = runUnlock("unix:path=" + dir + "/no_bus_here");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

// Nothing that GLib prints straight to standard error reaches it: neither the help texts of its
// debug variables read while it loads nor that of GDBus, read when the bus is first asked for.
TEST(UnlockQuietTest, LibrariesCannotReachStandardError) {
  testsupport::ProcessOptions options;
  options.env = {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/tremona-test-bus", "G_DEBUG=help",
                 "G_SLICE=help", "G_DBUS_DEBUG=help", "G_MESSAGES_DEBUG=all"};
  testsupport::ProcessResult result = testsupport::runProcess({UNLOCK_BINARY}, "", options);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

}  // namespace
