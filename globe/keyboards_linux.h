// The keyboards of the Linux layer: the evdev nodes under /dev/input that are read
// (keyboards_linux.cpp), and how nodes plugged in and out later are found (hotplug_linux.cpp).
// Main thread only.
#pragma once

#include <string>

namespace globe {

inline constexpr const char* kInputDir = "/dev/input";

// True for the names of evdev nodes ("event3").
bool isEventNode(const char* name);

// Starts reading the node `path` when it is a keyboard that can be read and is not read yet;
// anything else is passed over.
void addKeyboard(const std::string& path);

// Stops reading the node `path` (unplugged): its held keys count as released. Nothing when it
// is not read.
void removeKeyboard(const std::string& path);

// addKeyboard for every evdev node in /dev/input; nothing when the folder cannot be read.
void scanKeyboards();

// Starts following keyboards plugged in and out, once: through inotify on /dev/input (and on
// /dev, for /dev/input itself coming back after its last device went), else by rescanning
// /dev/input every few seconds. False when neither could be started.
bool followHotplug();

}  // namespace globe
