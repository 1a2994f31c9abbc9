#include "ics_shape_linux.h"

#include "ics_lines_linux.h"

#include <array>

namespace {

constexpr auto calendarKind = static_cast<unsigned char>(IcsComponent::calendar),
               zoneKind = static_cast<unsigned char>(IcsComponent::zone),
               otherKind = static_cast<unsigned char>(IcsComponent::other);

// What the shape keeps of a component: an event is one of the others there.
unsigned char kindOf(IcsComponent component) {
  return component == IcsComponent::event ? otherKind : static_cast<unsigned char>(component);
}

// Events and zones are read alone only as the children of the one calendar, or bare with no
// calendar in the file: what libical then makes of the file is what it makes of each part.
bool placedPlainly(const IcsShape& shape) {
  if (shape.depth == 0) return !shape.calendarSeen;
  return shape.depth == 1 && shape.open[0] == calendarKind;
}

}  // namespace

IcsComponent icsComponentOf(std::string_view line, size_t nameEnd) {
  static constexpr IcsNamePattern event = icsNamePattern("VEVENT"),
                                  calendar = icsNamePattern("VCALENDAR"),
                                  zone = icsNamePattern("VTIMEZONE");
  if (icsComponentIs(line, nameEnd, event)) return IcsComponent::event;
  if (icsComponentIs(line, nameEnd, calendar)) return IcsComponent::calendar;
  if (icsComponentIs(line, nameEnd, zone)) return IcsComponent::zone;
  return IcsComponent::other;
}

void shapeBegin(IcsShape& shape, IcsComponent component) {
  bool event = component == IcsComponent::event;
  unsigned char kind = kindOf(component);
  if (event || kind == zoneKind) {
    shape.plain = shape.plain && placedPlainly(shape);
    shape.bareSeen = shape.bareSeen || shape.depth == 0;
    shape.zones += kind == zoneKind;
    shape.plain = shape.plain && shape.zones <= icsShapeZoneLimit;
  }
  if (kind == calendarKind) {
    shape.plain = shape.plain && shape.depth == 0 && !shape.calendarSeen && !shape.bareSeen;
    shape.calendarSeen = true;
  }
  if (event) return;  // the scan follows the event itself
  if (shape.depth == IcsShape::depthLimit) {
    shape.plain = false;
    return;
  }
  shape.open[shape.depth++] = kind;
}

void shapeEnd(IcsShape& shape, IcsComponent component) {
  if (shape.depth == 0) {
    shape.plain = false;
    return;
  }
  unsigned char kind = kindOf(component);
  unsigned char open = shape.open[--shape.depth];
  if (kind != open) shape.plain = false;
}

std::uint64_t icsUidKey(std::string_view value) {
  // Each byte as the key reads it: 0 for one left out, letters in lower case.
  static constexpr auto keyed = [] {
    std::array<unsigned char, 256> table{};
    for (int byte = '!'; byte < 0x80; ++byte)
      table[static_cast<size_t>(byte)] =
          static_cast<unsigned char>(byte == '\\'                 ? 0
                                     : byte >= 'A' && byte <= 'Z' ? byte + 32
                                                                  : byte);
    return table;
  }();
  std::uint64_t hash = 1469598103934665603ull;
  for (char c : value.substr(0, 1024)) {
    if (unsigned char byte = keyed[static_cast<unsigned char>(c)])
      hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash == 0 ? 1 : hash;
}
