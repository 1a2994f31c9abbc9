/*
 * Builds iCalendar text from a running number alone, with no clock or random source, so equal
 * numbers give equal bytes. exportGroups asks group for each number; group picks one of ten event
 * shapes by the last digit, sets further traits by other remainders, and keeps each VEVENT as a
 * finished string. exportFile and groupFile join those same strings and wrap them in calendar, so
 * both forms hold the same events, ordered and split into files differently.
 */
#include "export_fixture.h"

#include <chrono>
#include <cstdio>

namespace exportfixture {

namespace {

const char* const zones =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0200\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
    "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Harbour Office\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\n"
    "TZOFFSETFROM:+0400\r\nTZOFFSETTO:+0300\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\n"
    "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0300\r\n"
    "TZOFFSETTO:+0400\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\n"
    "END:VTIMEZONE\r\n";

// The date `days` after 2024-05-20 as YYYYMMDD.
std::string date(int days) {
  std::chrono::year_month_day day{std::chrono::sys_days(std::chrono::year(2024) / 5 / 20) +
                                  std::chrono::days(days)};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", int(day.year()), unsigned(day.month()),
                unsigned(day.day()));
  return text;
}

// Callers add the Z or the TZID. The minutes count from midnight and must stay below 1440, as
// whole days are not carried into the date: stamp(0, 465) is 20240520T074500.
std::string stamp(int days, int minutes) {
  char clock[16];
  std::snprintf(clock, sizeof clock, "T%02d%02d00", minutes / 60, minutes % 60);
  return date(days) + clock;
}

// Later pieces take 74 bytes, as the leading space that marks a continuation fills the 75th. A
// line of 160 bytes becomes pieces of 75, 74 and 11; one of 75 stays whole.
std::string fold(const std::string& line) {
  std::string out = line.substr(0, 75);
  for (size_t at = 75; at < line.size(); at += 74) out += "\r\n " + line.substr(at, 74);
  return out;
}

std::string vevent(const std::vector<std::string>& lines) {
  std::string text = "BEGIN:VEVENT\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "END:VEVENT\r\n";
}

// The lines every event carries beside its times.
std::vector<std::string> common(const std::string& uid, int n, const std::string& title) {
  std::vector<std::string> lines = {"UID:" + uid, "DTSTAMP:20240101T000000Z", "SUMMARY:" + title};
  if (n % 3 == 0)
    lines.push_back(fold("DESCRIPTION:Agenda for " + title +
                         ": budget\\, rooms\\, travel; the notes of the last meeting and the "
                         "plans for the next quarter, as agreed with everyone who came."));
  if (n % 4 == 1)
    lines.push_back("ATTENDEE;CN=Ann Example;PARTSTAT=ACCEPTED:mailto:ann@example.org");
  return lines;
}

void addAlarm(std::string& event) {
  event.insert(event.rfind("END:VEVENT"),
               "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Soon\r\n"
               "END:VALARM\r\n");
}

// Shapes of one plain event break to the shared push at the end; those with overrides or an alarm
// push their own events and return, or the first would be added twice.
EventGroup group(int n) {
  EventGroup g;
  char uid[32];
  std::snprintf(uid, sizeof uid, "exp-%03d@example.org", n);
  g.uid = uid;
  // Only an odd n gives remainder 1, so the overrides of shape 4 stay beside their series. Shape 5
  // writes its override when n % 20 is 5, and such an n always has remainder 1.
  g.overridesFar = n % 4 == 1;
  std::string title = "Event " + std::to_string(n);
  // 37 shares no factor with 70, so 70 successive numbers start on 70 different days. Starts lie
  // from 07:00 to 17:45: n = 4 gives day 8 at 10:00.
  int day = (n * 37) % 70, minutes = 7 * 60 + (n * 45) % (11 * 60);
  std::vector<std::string> lines = common(g.uid, n, title);
  auto add = [&](std::vector<std::string> more) {
    lines.insert(lines.end(), more.begin(), more.end());
  };
  std::string berlin = "DTSTART;TZID=Europe/Berlin:" + stamp(day, minutes);
  switch (n % 10) {
    case 0:  // in UTC
      add({"DTSTART:" + stamp(day, minutes) + "Z", "DTEND:" + stamp(day, minutes + 50) + "Z"});
      break;
    case 1:  // a system zone, a length
      add({berlin, "DURATION:PT45M"});
      break;
    case 2:  // a zone only the file defines
      add({"DTSTART;TZID=Harbour Office:" + stamp(day, minutes),
           "DTEND;TZID=Harbour Office:" + stamp(day, minutes + 90)});
      break;
    case 3:  // all day, one to three days
      // The end date is exclusive: n = 3 covers one day, n = 13 two.
      add({"DTSTART;VALUE=DATE:" + date(day), "DTEND;VALUE=DATE:" + date(day + 1 + n % 3)});
      break;
    case 4: {  // daily, excluded and moved instances
      // Harbour Office is two hours ahead of Berlin on all these days, so the 120 minutes added
      // name the same instant: 10:00 in Berlin is 12:00 there.
      add({berlin, "DURATION:PT30M", "RRULE:FREQ=DAILY;COUNT=20",
           "EXDATE;TZID=Europe/Berlin:" + stamp(day + 2, minutes) + "," + stamp(day + 3, minutes),
           "EXDATE;TZID=Harbour Office:" + stamp(day + 5, minutes + 120),
           "EXDATE;VALUE=DATE:" + date(day + 7)});
      g.events.push_back(vevent(lines));
      std::vector<std::string> moved = common(g.uid, n, title + " (moved)");
      moved.insert(moved.end(), {"RECURRENCE-ID;TZID=Europe/Berlin:" + stamp(day + 9, minutes),
                                 "DTSTART;TZID=Europe/Berlin:" + stamp(day + 9, minutes + 200),
                                 "DURATION:PT1H"});
      g.events.push_back(vevent(moved));
      // With n + 1 the optional lines can differ from those of the series: for n = 4 this override
      // has an attendee and the series none.
      std::vector<std::string> cancelled = common(g.uid, n + 1, title);
      cancelled.insert(
          cancelled.end(),
          {"RECURRENCE-ID;TZID=Europe/Berlin:" + stamp(day + 11, minutes),
           "DTSTART;TZID=Europe/Berlin:" + stamp(day + 11, minutes), "STATUS:CANCELLED"});
      g.events.push_back(vevent(cancelled));
      return g;
    }
    case 5: {  // weekly in local time until a day, changed from one instance on
      // Day 0 is a Monday, and the EXDATE falls on the weekday of the start, so it meets an
      // instance of the rule only if the start does: n = 15 starts on a Wednesday, n = 5 on a
      // Thursday.
      add({"DTSTART:" + stamp(day, minutes), "DTEND:" + stamp(day, minutes + 60),
           "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;UNTIL=" + date(day + 60) + "T235959Z",
           "EXDATE:" + stamp(day + 7, minutes)});
      g.events.push_back(vevent(lines));
      std::vector<std::string> future = common(g.uid, n, title + " (later)");
      // Three weeks on: an instance when the start falls on a day of the rule.
      future.insert(future.end(), {"RECURRENCE-ID;RANGE=THISANDFUTURE:" + stamp(day + 21, minutes),
                                   "DTSTART:" + stamp(day + 21, minutes + 30), "DURATION:PT1H"});
      if (n % 20 == 5) g.events.push_back(vevent(future));
      return g;
    }
    case 6:  // tentative, or cancelled
      add({berlin, "DURATION:PT1H",
           n % 20 == 6 ? "X-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE" : "STATUS:CANCELLED"});
      break;
    case 7:  // free
      add({"DTSTART:" + stamp(day, minutes) + "Z", "DURATION:PT2H", "TRANSP:TRANSPARENT"});
      break;
    case 8:  // all-day weekly, a date left out, dates added
      add({"DTSTART;VALUE=DATE:" + date(day), "RRULE:FREQ=WEEKLY;COUNT=8",
           "EXDATE;VALUE=DATE:" + date(day + 14),
           "RDATE;VALUE=DATE:" + date(day + 3) + "," + date(day + 4)});
      break;
    default:  // floating, with an alarm
      add({"DTSTART:" + stamp(day, minutes), "DURATION:PT1H15M"});
      g.events.push_back(vevent(lines));
      addAlarm(g.events.back());
      return g;
  }
  g.events.push_back(vevent(lines));
  return g;
}

std::string calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Export//EN\r\n" +
         std::string(zones) + events + "END:VCALENDAR\r\n";
}

}  // namespace

std::vector<EventGroup> exportGroups(int count) {
  std::vector<EventGroup> groups;
  for (int n = 0; n < count; ++n) groups.push_back(group(n));
  return groups;
}

std::string exportFile(const std::vector<EventGroup>& groups) {
  std::string near, far;
  for (const EventGroup& g : groups) {
    // Needs at least one event in each group, which group always gives.
    near += g.events.front();
    for (size_t i = 1; i < g.events.size(); ++i) (g.overridesFar ? far : near) += g.events[i];
  }
  return calendar(near + far);
}

std::string groupFile(const EventGroup& group) {
  std::string events;
  for (const std::string& event : group.events) events += event;
  return calendar(events);
}

}  // namespace exportfixture
