// Runs a program in a umockdev test bed whose emulated keyboards are plugged in and out while
// it runs, for the hot-plug tests of globe-watch.
//
//   globe-testbed KEYBOARD_DIR PROGRAM STEP...
//
// Steps run in order: "add:NAME:EVENTS" plugs in KEYBOARD_DIR/NAME.{umockdev,ioctl} replaying
// the evemu script EVENTS (times count from the plug-in); "preload:LIBRARY" loads LIBRARY into
// PROGRAM ahead of the bed's own preload; "start" starts PROGRAM with its standard output
// forwarded line by line; "wait:LINE" waits until PROGRAM printed LINE; "stall:SECONDS" holds
// PROGRAM stopped for that long, as a busy or descheduled main thread would be; "hold" stops
// PROGRAM until the step "go", so that what the steps between do reaches it all at once;
// "sleep:SECONDS" waits; "remove:NAME" unplugs NAME, and /dev/input with it when that was its
// last device, as devtmpfs does; "hangup:NAME" hangs up NAME's open node (its reads fail, as
// those of a device that went away do) and leaves the node in place, so that only the program's
// open file tells.
// PROGRAM shares this process's standard input, so closing it ends PROGRAM; the exit status is
// PROGRAM's, or 125 when a step fails.
#include <signal.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string keyboards;
std::string root;
std::string preload = "libumockdev-preload.so.0";
FILE* programOut = nullptr;
pid_t child = -1;
bool held = false;  // between "hold" and "go"

// The number of the keyboard NAME's node, as make-keyboards.py writes them.
int numberOf(const std::string& name) {
  if (name == "fn-keyboard") return 10;
  if (name == "plain-keyboard") return 11;
  if (name == "bad-touchpad") return 13;
  return 12;
}
std::string nodeOf(const std::string& name) {
  return "/dev/input/event" + std::to_string(numberOf(name));
}
std::string sysfsOf(const std::string& name) {
  std::string number = std::to_string(numberOf(name));
  return "/sys/devices/virtual/input/input" + number + "/event" + number;
}

bool check(gboolean ok, GError* error, const std::string& what) {
  if (ok) return true;
  std::fprintf(stderr, "globe-testbed: %s: %s\n", what.c_str(), error ? error->message : "?");
  if (error) g_error_free(error);
  return false;
}

bool add(UMockdevTestbed* bed, const std::string& name, const std::string& events) {
  GError* error = nullptr;
  std::string base = keyboards + "/" + name;
  if (!check(umockdev_testbed_add_from_file(bed, (base + ".umockdev").c_str(), &error), error,
             "add " + name))
    return false;
  error = nullptr;
  if (!check(
          umockdev_testbed_load_ioctl(bed, nodeOf(name).c_str(), (base + ".ioctl").c_str(), &error),
          error, "ioctl " + name))
    return false;
  error = nullptr;
  return check(
      umockdev_testbed_load_evemu_events(bed, nodeOf(name).c_str(), events.c_str(), &error), error,
      "events " + events);
}

// Holds the running program still (a no-op before it runs). The bed makes a node before its
// ioctls answer, and the preload ends a program that opens it in between: while the bed changes,
// the program must not look; afterwards it sees the change as it would see a real one.
bool holdStill() {
  int status = 0;
  return held || child <= 0 ||
         (kill(child, SIGSTOP) == 0 && waitpid(child, &status, WUNTRACED) == child);
}
void letGo() {
  if (child > 0 && !held) kill(child, SIGCONT);
}

bool remove(UMockdevTestbed* bed, const std::string& name) {
  GError* error = nullptr;
  umockdev_testbed_remove_device(bed, sysfsOf(name).c_str());
  umockdev_testbed_detach_ioctl(bed, nodeOf(name).c_str(), &error);
  if (error) g_error_free(error);
  // The node may outlive the sysfs entry in the bed; a real unplug removes both.
  unlink((root + nodeOf(name)).c_str());
  // devtmpfs removes /dev/input with its last node (umockdev does too; this makes sure of it).
  // rmdir fails, as it should, while other devices remain.
  rmdir((root + "/dev/input").c_str());
  return true;
}

// The bed's end of the emulated node is a terminal's master side: closing it hangs up the
// program's side.
bool hangUp(UMockdevTestbed* bed, const std::string& name) {
  int fd = umockdev_testbed_get_dev_fd(bed, nodeOf(name).c_str());
  return fd >= 0 && close(fd) == 0;
}

// The program's environment: ours, with the preload ahead of everything. It is built here and
// handed to execve because the bed's own threads read our environment while they run; changing
// it with setenv would race with them.
std::vector<std::string> programEnvironment() {
  // A sanitizer build of the program would refuse a library loaded ahead of its runtime.
  std::string sanitizer = "ASAN_OPTIONS=verify_asan_link_order=0";
  std::vector<std::string> env = {"LD_PRELOAD=" + preload};
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text(*entry);
    if (text.rfind("LD_PRELOAD=", 0) == 0) continue;
    if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
      sanitizer += ":" + std::string(text.substr(13));
      continue;
    }
    env.emplace_back(text);
  }
  env.push_back(sanitizer);
  return env;
}

bool start(const std::string& path) {
  int out[2];
  if (pipe(out) != 0) return false;
  std::vector<std::string> env = programEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    // The bed's own files stay with the bed: a program holding the bed's end of an emulated node
    // would keep that node from ever hanging up.
    closefrom(3);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  close(out[1]);
  programOut = fdopen(out[0], "r");
  return child > 0 && programOut;
}

// Forwards PROGRAM's lines until `line` (or, when empty, its end); false when it never came.
bool forwardUntil(const std::string& line) {
  char buffer[256];
  while (programOut && std::fgets(buffer, sizeof buffer, programOut)) {
    std::fputs(buffer, stdout);
    std::fflush(stdout);
    std::string got(buffer);
    if (!got.empty() && got.back() == '\n') got.pop_back();
    if (!line.empty() && got == line) return true;
  }
  return line.empty();
}

bool runStep(UMockdevTestbed* bed, const std::string& program, const std::string& step) {
  if (step == "start") return start(program);
  if (step.rfind("wait:", 0) == 0) return forwardUntil(step.substr(5));
  if (step.rfind("preload:", 0) == 0) {
    preload = step.substr(8) + ":" + preload;
    return true;
  }
  bool done = false;
  if (step.rfind("stall:", 0) == 0) {
    if (!holdStill()) return false;
    g_usleep(static_cast<gulong>(std::atof(step.c_str() + 6) * G_USEC_PER_SEC));
    letGo();
    return true;
  }
  if (step == "hold") {
    held = holdStill();
    return held;
  }
  if (step == "go") {
    held = false;
    letGo();
    return true;
  }
  if (step.rfind("sleep:", 0) == 0) {
    g_usleep(static_cast<gulong>(std::atof(step.c_str() + 6) * G_USEC_PER_SEC));
    return true;
  }
  if (step.rfind("hangup:", 0) == 0) {
    if (!holdStill()) return false;
    done = hangUp(bed, step.substr(7));
    letGo();
    return done;
  }
  if (step.rfind("remove:", 0) == 0) {
    if (!holdStill()) return false;
    done = remove(bed, step.substr(7));
    letGo();
    return done;
  }
  if (step.rfind("add:", 0) == 0) {
    size_t colon = step.find(':', 4);
    if (colon == std::string::npos || !holdStill()) return false;
    done = add(bed, step.substr(4, colon - 4), step.substr(colon + 1));
    letGo();
    return done;
  }
  std::fprintf(stderr, "globe-testbed: unknown step %s\n", step.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 125;
  keyboards = argv[1];
  UMockdevTestbed* bed = umockdev_testbed_new();
  gchar* rootDir = umockdev_testbed_get_root_dir(bed);
  root = rootDir;
  g_free(rootDir);
  // The program watches /dev/input, which a bed without devices would not have yet.
  g_mkdir_with_parents((root + "/dev/input").c_str(), 0755);
  for (int i = 3; i < argc; ++i) {
    if (!runStep(bed, argv[2], argv[i])) {
      if (child > 0) kill(child, SIGKILL);
      if (child > 0) waitpid(child, nullptr, 0);
      g_object_unref(bed);  // removes the bed's folder
      return 125;
    }
  }
  forwardUntil("");
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  g_object_unref(bed);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
