#include "ics_parts_linux.h"

#include <algorithm>
#include <unordered_map>

#include "ical_linux.h"
#include "ics_extract_linux.h"
#include "ics_lines_linux.h"
#include "ics_time_linux.h"

namespace {

bool touches(const ScanBounds& bounds, ScanSeconds from, ScanSeconds to) {
  return bounds.latest >= from && bounds.earliest < to;
}

// `tzid` as a parameter may write it: libical reads "^^" as '^', "^'" as a quote and "^n" as a
// line break there.
std::string caretEscaped(const std::string& tzid) {
  std::string escaped;
  for (char c : tzid) {
    if (c == '^')
      escaped += "^^";
    else if (c == '"')
      escaped += "^'";
    else if (c == '\n')
      escaped += "^n";
    else
      escaped += c;
  }
  return escaped;
}

// Whether `text`, an event's lines, names the zone `tzid` anywhere: a zone named in a value is
// only given along, which is harmless.
bool names(const std::string& text, const std::string& tzid) {
  if (tzid.empty()) return false;
  if (text.find(tzid) != std::string::npos) return true;
  return tzid.find_first_of("^\"\n") != std::string::npos &&
         text.find(caretEscaped(tzid)) != std::string::npos;
}

// The same for an event's lines and the EXDATEs read from them.
bool names(const std::string& text, const IcsWrittenDates& written, const std::string& tzid) {
  return names(text, tzid) ||
         std::any_of(written.tzids.begin(), written.tzids.end(),
                     [&](const std::string& named) { return names(named, tzid); });
}

// One UID's events (or one event without UID) that the range needs, by the earliest start that
// its events touching the range can have.
struct Group {
  ScanSeconds earliest;
  std::uint64_t uid;  // 0: the event at `place` alone
  size_t place;
};

// The groups of the events that touch [from, to), at most icsGroupLimit of them: those that can
// start first, so that the ones left out of a hostile file cannot precede what is answered.
std::vector<Group> groupsToRead(const IcsFileScan& scan, ScanSeconds from, ScanSeconds to) {
  std::vector<Group> groups;
  std::unordered_map<std::uint64_t, size_t> byUid;
  for (size_t i = 0; i < scan.events.size(); ++i) {
    ScanBounds bounds = eventBounds(scan, i);
    if (!scan.events[i].complete || !touches(bounds, from, to)) continue;
    std::uint64_t uid = scan.events[i].uid;
    auto [found, added] = uid ? byUid.emplace(uid, groups.size()) : std::pair{byUid.end(), true};
    if (added)
      groups.push_back({bounds.earliest, uid, i});
    else
      groups[found->second].earliest = std::min(groups[found->second].earliest, bounds.earliest);
  }
  if (groups.size() > icsGroupLimit) {
    auto byEarliest = [](const Group& a, const Group& b) {
      return a.earliest < b.earliest || (a.earliest == b.earliest && a.place < b.place);
    };
    std::nth_element(groups.begin(), groups.begin() + icsGroupLimit, groups.end(), byEarliest);
    groups.resize(icsGroupLimit);
  }
  return groups;
}

}  // namespace

std::vector<bool> eventsToRead(const IcsFileScan& scan, ScanSeconds from, ScanSeconds to) {
  std::vector<bool> keep(scan.events.size(), false);
  std::vector<std::uint64_t> uids;
  for (const Group& group : groupsToRead(scan, from, to)) {
    if (group.uid)
      uids.push_back(group.uid);
    else
      keep[group.place] = true;
  }
  if (uids.empty()) return keep;
  std::sort(uids.begin(), uids.end());
  for (size_t i = 0; i < scan.events.size(); ++i) {
    std::uint64_t uid = scan.events[i].uid;
    if (scan.events[i].complete && uid && std::binary_search(uids.begin(), uids.end(), uid))
      keep[i] = true;
  }
  return keep;
}

std::optional<ScanSeconds> onePartEarliest(const IcsFileScan& scan, ScanSeconds from,
                                           ScanSeconds to) {
  std::vector<Group> groups = groupsToRead(scan, from, to);
  if (groups.size() != 1) return std::nullopt;
  return groups.front().earliest;
}

std::vector<IcsPart> partsOf(const IcsFileScan& scan, IcsExtract& extract, ScanSeconds from,
                             ScanSeconds to) {
  std::vector<IcsPart> parts;
  std::vector<std::vector<std::string*>> members;
  std::unordered_map<std::uint64_t, size_t> byUid;
  for (size_t e = 0; e < extract.events.size(); ++e) {
    auto& [place, text] = extract.events[e];
    if (text.empty() || place >= scan.events.size()) continue;  // left out: over its bound
    std::uint64_t uid = scan.events[place].uid;
    auto found = uid ? byUid.find(uid) : byUid.end();
    size_t part = found != byUid.end() ? found->second : parts.size();
    if (part == parts.size()) {
      parts.push_back({scanUnbounded, {}, {}, {}});
      members.emplace_back();
      if (uid) byUid.emplace(uid, part);
    }
    ScanBounds bounds = eventBounds(scan, place);
    if (touches(bounds, from, to))
      parts[part].earliest = std::min(parts[part].earliest, bounds.earliest);
    parts[part].indexes.push_back(place);
    parts[part].written.push_back(std::move(extract.written[e]));
    members[part].push_back(&text);
  }
  bool calendar = scan.shape.calendarSeen;
  for (size_t p = 0; p < parts.size(); ++p) {
    std::string& text = parts[p].text;
    // libical is given the events of one UID at once: they share the bound of one event.
    size_t size = 0;
    for (size_t m = 0; m < members[p].size(); ++m)
      size += members[p][m]->size() + parts[p].written[m].lineBytes;
    if (size > icsEventByteLimit) {
      for (std::string* event : members[p]) std::string().swap(*event);
      parts[p].indexes.clear();
      parts[p].written.clear();
      continue;
    }
    if (calendar) text = "BEGIN:VCALENDAR\r\n";
    for (const auto& zone : extract.zones) {
      const std::string& tzid = zone.first;
      bool named = false;
      for (size_t m = 0; m < members[p].size() && !named; ++m)
        named = names(*members[p][m], parts[p].written[m], tzid);
      if (named) text += zone.second;
    }
    for (std::string* event : members[p]) {
      text += *event;
      std::string().swap(*event);
    }
    if (calendar) text += "END:VCALENDAR\r\n";
  }
  parts.erase(std::remove_if(parts.begin(), parts.end(),
                             [](const IcsPart& part) { return part.indexes.empty(); }),
              parts.end());
  std::stable_sort(parts.begin(), parts.end(),
                   [](const IcsPart& a, const IcsPart& b) { return a.earliest < b.earliest; });
  return parts;
}

std::vector<IcsSeries> readIcsEvents(const std::string& text, const Calendar& calendar,
                                     std::string_view fileName, Instant start, Instant end) {
  std::vector<std::uint64_t> places;
  return readIcsEvents(text, calendar, fileName, std::make_shared<IcsFileBudget>(), start, end,
                       places);
}

std::vector<IcsSeries> readIcsEvents(std::string_view text, const Calendar& calendar,
                                     std::string_view fileName,
                                     const std::shared_ptr<IcsFileBudget>& budget, Instant start,
                                     Instant end, std::vector<std::uint64_t>& places) {
  ScanSeconds from = scanSecondsOf(start, false), to = scanSecondsOf(end, true);
  IcsFileScan scan;
  IcsLines lines = linesOfText(text);
  scanEvents(lines, scan);
  lines = linesOfText(text);
  if (!scan.shape.plain) return readIcsWhole(lines, calendar, fileName, budget, start, end, places);
  IcsExtract extract;
  std::vector<IcsSeries> all;
  if (!loadIcal() || !extractEvents(lines, eventsToRead(scan, from, to), isSystemZone, extract))
    return all;
  for (IcsPart& part : partsOf(scan, extract, from, to)) {
    for (IcsSeries& series : readIcsPart(part.text, calendar, fileName, part.indexes, part.written,
                                         budget, start, end, places))
      all.push_back(std::move(series));
  }
  return all;
}
