// What the reading of single events needs to know of a file besides its times: whether its
// components lie as one calendar's events and zones, and which events share a UID.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The components open outside events, as far as the shape cares.
struct IcsShape {
  static constexpr int depthLimit = 8;
  unsigned char open[depthLimit] = {};  // by depth: calendar, zone or other
  int depth = 0;
  bool plain = true;          // one VCALENDAR (or none) with events and zones as its children
  bool calendarSeen = false;  // a VCALENDAR began
  bool bareSeen = false;      // an event or zone began outside any VCALENDAR
  int zones = 0;              // VTIMEZONEs
};

// Files with more zone definitions than this are read whole: each event's reading looks for
// the zones it names among them.
inline constexpr int icsShapeZoneLimit = 64;

// The components that the shape and the scan tell apart (the values are those of IcsShape::open).
enum class IcsComponent : unsigned char { calendar = 1, zone = 2, other = 3, event = 4 };
// The component that a BEGIN or END line names (as icsComponentIs reads it), its name ending at
// `nameEnd` (icsNameEnd).
IcsComponent icsComponentOf(std::string_view line, size_t nameEnd);

// A BEGIN line outside events, of `component`.
void shapeBegin(IcsShape& shape, IcsComponent component);
// An END line outside events, of `component`.
void shapeEnd(IcsShape& shape, IcsComponent component);

// A key of a UID value: equal for every two values that libical reads as the same UID (the
// key leaves out escapes, spaces, case and bytes beyond ASCII, and looks at the first KiB), so
// that events of one UID are always read together. Never 0 (0: no UID).
std::uint64_t icsUidKey(std::string_view value);
