// The operations of the host system that the globe key watcher uses. Plain C++ only: one
// implementation per system (platform_macos.mm, the *_linux.cpp files) and a fake for the tests.
// Every function here is called on the main thread, and every handler it takes is called there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace globe {

// Called for every flags-changed event with that event's complete modifier set, in the bit
// values of the key-state machine (function 0x800000, Control 0x40000, Shift 0x20000,
// Option 0x80000, Command 0x100000, Caps Lock 0x10000).
using FlagsHandler = void (*)(std::uint64_t modifiers);
// Called once for every key-down event of any key, auto-repeats included.
using KeyDownHandler = void (*)();
// Called at every firing of a repeating timer.
using TimerHandler = void (*)();
// Names a scheduled timer; never negative for a timer that was scheduled.
using TimerId = int;

// Makes the process a background agent that is never activated and shows no window, Dock icon
// or menu bar, and makes a write to an output nobody reads fail (SIGPIPE ignored) instead of
// ending the process. A standard stream that came closed is opened on /dev/null, so that no
// file of the program takes its number (a closed input then ends at once). Failures are
// ignored; nothing is printed.
void prepareApplication();

// Starts the standard-input watcher beside the main thread: it reads standard input line by
// line, discards every line, and at the end of input or on a read failure ends the process
// with status 0. It shares nothing with the main thread and prints nothing. The end must end
// the process whatever the main thread does, also while it is held in the write of a line that
// nobody reads: the watcher ends it at once without running static destructors (`_exit(0)`);
// each line that say finished is out by then, and a line still being written is lost whole.
// Never fails visibly: if no worker can be started, the main loop serves standard input itself
// (and runMainLoop returns at its end), and the end is still seen while a write holds the main
// thread.
void startInputWatcher();

// True when this process may observe the keyboards of the whole system (macOS: the
// accessibility permission; Linux: at least one keyboard device can be opened for reading).
// Asked afresh at every call; false on any failure.
bool keyboardsTrusted();

// Installs the system-wide flags-changed source: from now on `handler` is called on the main
// thread, in event order, for every change of the modifier keys. True when the platform
// accepted it (a monitor exists), false when it refused; nothing is retried. Called at most once.
bool installFlagsSource(FlagsHandler handler);

// Installs the system-wide key-down source the same way: `handler` is called on the main thread,
// in event order with the flags-changed events, for every key-down. True when accepted.
bool installKeyDownSource(KeyDownHandler handler);

// Schedules a repeating timer on the main loop that first fires `seconds` after this call and
// then every `seconds`. Returns its id, or -1 when no timer could be made (it then never fires).
TimerId scheduleRepeating(double seconds, TimerHandler handler);

// Stops the timer `timer`: it fires no more, also when cancelled from its own handler. An
// unknown or already cancelled id is ignored.
void cancelTimer(TimerId timer);

// Runs the main thread's event loop: timers and event sources are served only from here. Does
// not return while the process lives; it returns when standard input has ended (the caller then
// ends the process with status 0), or the platform ends the process itself with status 0.
void runMainLoop();

// Reads the stored value of `key` in the preferences domain `domain` (for example
// "com.apple.HIToolbox"), seeing changes that other processes made since the previous read.
// The value when it is stored as an integer number; none when the key, the domain or the store
// is missing, when reading fails, or when the value is of another kind (text, fractional number,
// boolean, a number that does not fit a signed 64-bit integer).
std::optional<std::int64_t> readIntegerSetting(const std::string& domain, const std::string& key);

}  // namespace globe
