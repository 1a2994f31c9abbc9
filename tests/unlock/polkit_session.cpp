/*
 * Prepares system files and daemons for tests against real polkit. A PlacedFile records the first
 * state of a path, so that placeFile and removeFile can be undone by restoreFile, and recoverFile
 * repairs what a killed run left. The bus comes first: startSystemBus returns the address that
 * startPolkitd hands to the daemon and to its own readiness queries.
 */
#include "polkit_session.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr const char* polkitdPath = "/usr/lib/polkit-1/polkitd";
constexpr auto startBound = std::chrono::seconds(60);

bool writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes the buffer, so a write that fails only then still shows in good().
  out.close();
  return out.good() && chmod(path.c_str(), 0644) == 0;
}

// Asks the bus whether polkitd holds its name, with the bus's own command-line client.
bool polkitdServes(const std::string& address) {
  testsupport::ProcessOptions options;
  options.env = {"DBUS_SYSTEM_BUS_ADDRESS=" + address};
  options.bound = std::chrono::seconds(30);
  testsupport::ProcessResult result = testsupport::runProcess(
      {"/usr/bin/dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.DBus",
       "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
       "string:org.freedesktop.PolicyKit1"},
      "", options);
  // dbus-send also succeeds when the answer is false, so the printed value decides.
  return result.exitCode == 0 && result.out.find("boolean true") != std::string::npos;
}

}  // namespace

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool placeFile(PlacedFile& file, const std::string& path, const std::string& content) {
  // Only the first change records the earlier state; a second call on the same PlacedFile must not
  // take the test's own content for the original.
  if (!file.placed) {
    file.path = path;
    file.before = readFile(path);
    file.placed = true;
  }
  return writeFile(path, content);
}

bool removeFile(PlacedFile& file, const std::string& path) {
  if (!file.placed) {
    file.path = path;
    file.before = readFile(path);
    file.placed = true;
  }
  // With no earlier file there is nothing to keep, so the path is simply deleted, and one already
  // missing counts as success.
  if (!file.before) return std::remove(path.c_str()) == 0 || errno == ENOENT;
  return std::rename(path.c_str(), savedPath(path).c_str()) == 0;
}

void restoreFile(PlacedFile& file) {
  if (!file.placed) return;
  // Three cases: no earlier file, so the test's file is deleted; a saved copy, which is renamed
  // over the path and keeps its owner and mode; or, after placeFile alone, no saved copy, so the
  // rename fails and the remembered content is written back.
  if (!file.before)
    std::remove(file.path.c_str());
  else if (std::rename(savedPath(file.path).c_str(), file.path.c_str()) != 0)
    writeFile(file.path, *file.before);
  // A second call then does nothing, and the PlacedFile can be used again.
  file.placed = false;
}

std::string savedPath(const std::string& path) {
  return path + ".saved-by-tremona-test";
}

void recoverFile(const std::string& path) {
  std::string saved = savedPath(path);
  // The rename replaces whatever is at the path now, so the saved copy wins.
  if (access(saved.c_str(), F_OK) == 0) std::rename(saved.c_str(), path.c_str());
}

std::optional<std::string> startSystemBus(testsupport::Child& bus, const std::string& config,
                                          const std::string& socketPath) {
  // The address goes to descriptor 1, the pipe that readLine reads below, and --nofork keeps the
  // daemon as the direct child that stopProcess can kill.
  bus = testsupport::startProcess({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork",
                                   "--print-address=1", "--address=unix:path=" + socketPath});
  if (bus.pid < 0) return std::nullopt;
  // The address is printed once the bus listens.
  std::optional<std::string> address =
      testsupport::readLine(bus, std::chrono::duration_cast<std::chrono::milliseconds>(startBound));
  if (!address || address->empty()) {
    testsupport::stopProcess(bus);
    return std::nullopt;
  }
  return address;
}

bool startPolkitd(testsupport::Child& polkitd, const std::string& address) {
  testsupport::ProcessOptions options;
  options.env = {"DBUS_SYSTEM_BUS_ADDRESS=" + address};
  polkitd = testsupport::startProcess({polkitdPath, "--no-debug"}, options);
  if (polkitd.pid < 0) return false;
  auto deadline = std::chrono::steady_clock::now() + startBound;
  while (std::chrono::steady_clock::now() < deadline) {
    // One query may itself take up to 30 seconds, so the whole wait can run past startBound.
    if (polkitdServes(address)) return true;
    // This call reaps a daemon that has ended, so its pid must be cleared before stopProcess could
    // signal it.
    if (waitpid(polkitd.pid, nullptr, WNOHANG) == polkitd.pid) {
      polkitd.pid = -1;  // it gave up; stopProcess only closes the pipes now
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  testsupport::stopProcess(polkitd);
  return false;
}
