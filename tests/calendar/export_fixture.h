// A generated calendar export: one VCALENDAR of many UIDs, as an account export writes it, and
// the same events as one file per UID, as sync tools keep them.
#pragma once

#include <string>
#include <vector>

namespace exportfixture {

// The VEVENTs of one UID: its series or single event, then its overrides.
struct EventGroup {
  std::string uid;
  std::vector<std::string> events;  // each from BEGIN:VEVENT to END:VEVENT, CRLF line ends
  bool overridesFar = false;        // its overrides stand at the end of the export, not beside it
};

// `count` UIDs from 2024-05-20 on: single events in UTC, in a zone of the system and in a zone
// that only the file defines, floating and all-day ones; daily, weekly and all-day series with
// EXDATEs (each zone form), RDATEs, moved, cancelled and this-and-future overrides; cancelled,
// free and tentative events; folded descriptions, alarms and attendees. The same every run.
std::vector<EventGroup> exportGroups(int count);

// The whole export: one VCALENDAR with both zones, each group's events in turn, the far
// overrides at its end.
std::string exportFile(const std::vector<EventGroup>& groups);

// One group alone, in a VCALENDAR with both zones.
std::string groupFile(const EventGroup& group);

}  // namespace exportfixture
