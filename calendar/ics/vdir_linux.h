// Where the Linux calendar store keeps its calendars: a vdir tree, one folder per calendar.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store.h"

// The store's root folder: $XDG_DATA_HOME/calendars, or $HOME/.local/share/calendars when
// XDG_DATA_HOME is unset, empty or not an absolute path. The folder need not exist.
std::string calendarStoreRoot();

// The identifier of the calendar at `path`, relative to the root ("home", "account/team"): the
// path itself when it is valid UTF-8. Otherwise "/" and the path with every "%" and every byte
// outside a well-formed UTF-8 sequence written as "%" and two upper-case hex digits
// ("/caf%E9"), so that the identifier survives JSON and still names its folder. No relative
// path starts with "/", so the two forms never meet.
std::string calendarIdentifierOf(std::string_view path);

// The folder of the calendar with this identifier (as storeCalendars gives it) under `root`.
std::string calendarFolder(const std::string& root, const std::string& calendarIdentifier);

// The calendars under `root`, by identifier bytewise: folders at the first level, or at the
// second under an account folder, that hold a "displayname" file or a ".ics" file. Hidden
// entries are ignored; symbolic links are followed, but links back to a folder being listed
// and folders that cannot be read are skipped. Empty when the root cannot be read.
std::vector<Calendar> readCalendars(const std::string& root);
