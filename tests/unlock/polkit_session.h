// A private system bus with a polkit daemon on it, for running `unlock` against real polkit.
// Everything here needs root: polkitd starts as root and drops to its own user, and its action
// and rules folders belong to the system.
#pragma once

#include <optional>
#include <string>

#include "process.h"

// A file that a test puts in place, and what was there before it.
struct PlacedFile {
  std::string path;
  std::optional<std::string> before;  // the previous content, none when there was no file
  bool placed = false;
};

// Writes `content` at `path` (mode 0644), remembering what was there. False when it cannot.
bool placeFile(PlacedFile& file, const std::string& path, const std::string& content);
// Takes `path` away for the test by moving it to savedPath(path), remembering what was there.
// False when it cannot.
bool removeFile(PlacedFile& file, const std::string& path);
// Puts back what was at the path before placeFile or removeFile; nothing if neither ran.
void restoreFile(PlacedFile& file);
// Where removeFile keeps a file while it is away: beside it, under a name that polkitd does not
// read, so that a run killed before restoring it loses nothing.
std::string savedPath(const std::string& path);
// Moves back a file that a killed run left at savedPath(path); nothing when there is none.
void recoverFile(const std::string& path);

// The whole content of a file, or none when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

// Starts dbus-daemon as a system bus listening on a socket at `socketPath`, with the
// configuration file `config`. The bus address, or none when the bus did not start (the child
// is then stopped).
std::optional<std::string> startSystemBus(testsupport::Child& bus, const std::string& config,
                                          const std::string& socketPath);

// Starts polkitd on the bus at `address` and waits, with a generous bound, until it serves
// (owns its bus name). False when it does not (the child is then stopped).
bool startPolkitd(testsupport::Child& polkitd, const std::string& address);
