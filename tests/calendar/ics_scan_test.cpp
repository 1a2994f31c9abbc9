// The cheap scan that lets the store pass over files far from the range unparsed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "ics_linux.h"
#include "ics_scan_linux.h"
#include "ics_scan_values_linux.h"
#include "ics_test_support.h"

namespace {

constexpr ScanSeconds june2024 = 1717200000;  // 2024-06-01T00:00:00Z
constexpr ScanSeconds day = 86400;

// Whether two scans found the same: every event's span, UID key and completeness, the zones'
// reach and every field of the shape.
bool sameScan(const IcsFileScan& a, const IcsFileScan& b) {
  bool events = a.events.size() == b.events.size();
  for (size_t i = 0; events && i < a.events.size(); ++i)
    events = a.events[i].earliest == b.events[i].earliest &&
             a.events[i].latest == b.events[i].latest && a.events[i].uid == b.events[i].uid &&
             a.events[i].complete == b.events[i].complete;
  const IcsShape &x = a.shape, &y = b.shape;
  return events && a.zoneReach == b.zoneReach && x.plain == y.plain && x.zones == y.zones &&
         x.depth == y.depth && x.calendarSeen == y.calendarSeen && x.bareSeen == y.bareSeen &&
         std::equal(x.open, x.open + x.depth, y.open);
}

// Whether a file with these VEVENT lines may touch the week from 2024-06-01.
bool touchesWeek(const std::string& eventLines) {
  std::string text =
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + eventLines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
  ScanBounds bounds = scanBounds(text);
  EXPECT_TRUE(bounds.hasEvents);
  return bounds.latest >= june2024 && bounds.earliest < june2024 + 7 * day;
}

// Single events far before or after the range are passed over; anything that may reach it,
// or that the scan cannot read for certain, is kept.
TEST(IcsScanTest, KeepsWhatMayTouchTheRange) {
  struct Case {
    const char* lines;
    bool touches;
  } cases[] = {
      {"DTSTART:20240603T100000Z\r\nDTEND:20240603T110000Z\r\n", true},
      {"DTSTART:20230603T100000Z\r\nDTEND:20230603T110000Z\r\n", false},
      {"DTSTART:20250603T100000Z\r\n", false},
      {"DTSTART;TZID=Europe/Berlin:20240531T230000\r\n", true},  // a zone away from the range
      {"DTSTART;VALUE=DATE:20240520\r\nDTEND;VALUE=DATE:20240602\r\n", true},
      {"DTSTART;VALUE=DATE:20240520\r\nDURATION:P14D\r\n", true},
      {"DTSTART;VALUE=DATE:20240520\r\nDURATION:P3D\r\n", false},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=WEEKLY\r\n", true},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n", false},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=WEEKLY;COUNT=240\r\n", true},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=DAILY;INTERVAL=10;COUNT=20\r\n", false},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=DAILY;INTERVAL=100;COUNT=20\r\n", true},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU;COUNT=3\r\n", false},
      {"DTSTART:20240101T100000Z\r\nRRULE:FREQ=DAILY;BYDAY=MO;COUNT=30\r\n", true},  // weeks
      {"DTSTART:20240101T100000Z\r\nRRULE:FREQ=DAILY;BYDAY=MO;COUNT=3\r\n", false},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=DAILY;BYMONTH=6;COUNT=3\r\n", true},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=MONTHLY;COUNT=3\r\n", true},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=DAILY;COUNT=0\r\n", true},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=DAILY;COUNT=99999999999999999999999\r\n", true},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=WEEKLY;UNTIL=20210101T000000Z\r\n", false},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=WEEKLY;UNTIL=20250101\r\n", true},
      // An UNTIL that cannot be read ends nothing.
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=WEEKLY;UNTIL=20210101T250000Z\r\n", true},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=WEEKLY;UNTIL=00001231\r\n", true},
      {"DTSTART:20200101T100000Z\r\nRRULE:FREQ=WEEKLY;UNTIL=20210101T000060Z\r\n", false},
      {"DTSTART:20200101T100000Z\r\nRDATE:20240602T100000Z\r\n", true},
      {"DTSTART:20250101T100000Z\r\nRDATE;VALUE=PERIOD:20240530T100000Z/P5D\r\n", true},
      {"DTSTART:20240510T100000Z\r\nRDATE;VALUE=PERIOD:20240520T100000Z/20240521T100000Z\r\n",
       false},
      {"DTSTART:2024-06-03\r\n", true},       // unreadable value
      {"SUMMARY:no start at all\r\n", true},  // left to the parser
      {"DTSTART:20230603T100000Z\r\nDTSTART:20240603T100000Z\r\n", true},
      {"DTSTART:20240603T100000Z\r\nDTSTART:20250603T100000Z\r\n", true},  // the first counts
      {"RECURRENCE-ID:20200108T100000Z\r\nDTSTART:20200109T100000Z\r\n", false},
      {"RECURRENCE-ID;RANGE=THISANDFUTURE:20200108T100000Z\r\nDTSTART:20200109T100000Z\r\n",
       true},                                        // moves the later instances of its series
      {"DTSTART:2023060\r\n 3T100000Z\r\n", false},  // folded value
      {"DTST\r\n ART:20240603T100000Z\r\n", true},   // folded name
      {"dtstart:20230603T100000Z\r\n", false},       // names ignore case
      {"DtStArT:20230603T100000Z\r\n", false},
      {"DTSTART \t:20230603T100000Z\r\n", false},  // white space before the colon
      {"DTSTARTX:20230603T100000Z\r\n", true},     // another name: no start
      {"DTSTAR:20230603T100000Z\r\n", true},
      {"DTSTART\r\n ;X=1:20230603T100000Z\r\n", false},   // the name ends in the fold
      {"DTSTART;X=\"a:b\":20230603T100000Z\r\n", false},  // a quoted colon
      {"DTSTART;X=a:b:20230603T100000Z\r\n", true},       // a colon after the value
      {"DTSTART;X=a\\:20230603T100000Z\r\n", true},       // a backslash
      {"DTSTART:20200101T100000Z\r\nRRULE;X=\"a;b\":FREQ=DAILY;COUNT=3\r\n", false},
      {"RECURRENCE-ID;range=ThisAndFuture:20200108T100000Z\r\nDTSTART:20200109T100000Z\r\n", true},
      {"DTSTART:20230603T100000Z\r\nBEGIN:VALARM\r\nDTSTART:20240603T100000Z\r\nEND:VALARM\r\n",
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(touchesWeek(c.lines), c.touches) << c.lines;
}

// The first UID that can be read names the event; one that libical may read otherwise leaves
// the file to be read whole (its shape is not plain).
TEST(IcsScanTest, ReadsUidsAsLibicalDoes) {
  struct Case {
    const char* lines;
    const char* uid;  // nullptr: none that can be read
  } cases[] = {
      {"UID:urn:uuid:1\r\n", "urn:uuid:1"},
      {"UID;X=1:abc\r\n", "abc"},
      {"UID;X=\"a:b\":abc\r\n", "abc"},
      {"UID \t:spaced\r\n", "spaced"},
      {"uid:lower\r\n", "lower"},
      {"UI\r\n D:folded\r\n", "folded"},
      {"UID:  \r\nUID:second\r\n", "second"},
      {"UID;X=a:b:c\r\n", nullptr},
      {"UID;X=a\\:b\r\n", nullptr},
      {"UIDX:a\r\n", ""},
  };
  for (const Case& c : cases) {
    std::string text = std::string("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n") + c.lines +
                       "END:VEVENT\r\nEND:VCALENDAR\r\n";
    IcsLines lines = linesOfText(text);
    IcsFileScan scan;
    scanEvents(lines, scan);
    ASSERT_EQ(scan.events.size(), 1u) << c.lines;
    EXPECT_EQ(scan.shape.plain, c.uid != nullptr) << c.lines;
    bool none = c.uid == nullptr || *c.uid == '\0';
    EXPECT_EQ(scan.events[0].uid, none ? 0 : icsUidKey(c.uid)) << c.lines;
  }
}

// A file read from disk in several reads gives the scan that its text in memory gives, whatever
// its line ends, folds and names: here with the text around the end of the first read.
TEST(IcsScanTest, ScansFilesAsTexts) {
  char folder[] = "/tmp/ics-scan-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  std::string path = std::string(folder) + "/file.ics";
  std::string event =
      "BEGIN:VEVENT\r\nUID;X=\"a:b\":u1\r\nDTST\r\n ART;TZID=A:20240603T100000\r\n"
      "DTEND \t:20240603T110000\r\nRRULE:FREQ=DAILY;COUNT=3\r\nEND:VEVENT\r\n";
  std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID:A\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0100\r\n"
      "TZOFFSET\r\n TO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  std::string crlf = "BEGIN:VCALENDAR\r\n" + zone + event + "END:VCALENDAR\r\n";
  std::string lf = crlf, cr = crlf;
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.replace(at, 2, "\n");
  for (size_t at; (at = cr.find("\r\n")) != std::string::npos;) cr.replace(at, 2, "\r");
  for (const std::string& text : {crlf, lf, cr, crlf.substr(0, crlf.size() - 1)}) {
    for (size_t before = 65400; before <= 65540; before += 7) {
      std::string content = "X-PAD:" + std::string(before, 'p') + "\r\n" + text;
      IcsLines memory = linesOfText(content);
      IcsFileScan expected, read;
      scanEvents(memory, expected);
      ASSERT_EQ(expected.events.size(), 1u);
      std::ofstream(path, std::ios::binary) << content;
      ASSERT_TRUE(readIcsFile(path, true, [&](IcsLines& lines) { scanEvents(lines, read); }));
      EXPECT_TRUE(sameScan(read, expected)) << text << " after " << before;
    }
  }
  std::filesystem::remove_all(folder);
}

// Files of one calendar program begin with the same lines, which the scan reads once: a file
// that begins with the bytes before the first event of the file scanned last is read on from its
// first event. It scans as it does alone, also when the lines it goes on with make the last of
// those bytes' lines another line: a fold, or the LF that makes a CR a CRLF. Here that line is a
// zone's offset: "+010" cannot be read and leaves the span unbounded, "+0100" is an hour.
TEST(IcsScanTest, FilesThatBeginAlikeScanAsAlone) {
  auto scanOf = [](const std::string& text) {
    IcsLines lines = linesOfText(text);
    IcsFileScan scan;
    scanEvents(lines, scan);
    return scan;
  };
  std::string head =
      "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Far\r\nBEGIN:STANDARD\r\n"
      "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+010";
  std::string event = "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Far:20240601T000000\r\nEND:VEVENT\r\n";
  std::string cr = head + "\r";
  struct Case {
    std::string first, next;  // the file scanned before, the one compared
  } cases[] = {
      {head + "\r\n" + event, head + "\r\n" + event},
      {head + "\r\n" + event, head + "\r\nBEGIN:VEVENT\r\nUID:b\r\nEND:VEVENT\r\n"},
      {head + "\r\n" + event, head + "\r\n 0\r\n" + event},
      {cr + event, cr + "\n 0\r" + event},
      {cr + event, cr + "\n" + event},
      {head + "\r\n" + event, head + "\r\n"},
      {head + "\r\n" + event, head + "0\r\n" + event},
  };
  for (const Case& c : cases) {
    IcsFileScan alone = scanOf("BEGIN:VCALENDAR\r\nX-OTHER:1\r\n" + event);
    alone = scanOf(c.next);
    scanOf(c.first);
    EXPECT_TRUE(sameScan(scanOf(c.next), alone)) << c.next;
  }
  EXPECT_EQ(scanOf(head + "\r\n 0\r\n" + event).zoneReach, 3600);
}

// A stamp as read field by field with scanDigits, which checks each field's bounds itself.
std::optional<ScanSeconds> stampByFields(std::string_view v, bool* isDate) {
  auto y = scanDigits(v, 0, 4), mo = scanDigits(v, 4, 2), d = scanDigits(v, 6, 2);
  if (!y || !mo || !d || *y < 1 || *mo < 1 || *mo > 12 || *d < 1 || *d > 31) return std::nullopt;
  auto first =
      std::chrono::year(static_cast<int>(*y)) / std::chrono::month(static_cast<unsigned>(*mo)) / 1;
  ScanSeconds seconds = (std::chrono::sys_days(first).time_since_epoch().count() + *d - 1) * day;
  *isDate = v.size() == 8;
  if (v.size() == 8) return seconds;
  if ((v.size() != 15 && v.size() != 16) || v[8] != 'T' || (v.size() == 16 && v[15] != 'Z'))
    return std::nullopt;
  auto h = scanDigits(v, 9, 2), mi = scanDigits(v, 11, 2), sec = scanDigits(v, 13, 2);
  if (!h || !mi || !sec || *h > 23 || *mi > 59 || *sec > 60) return std::nullopt;
  return seconds + *h * 3600 + *mi * 60 + *sec;
}

// Stamps are read as their fields are, whatever byte stands anywhere in them or where they end.
TEST(IcsScanTest, StampsAsFieldsRead) {
  for (std::string stamp : {"20240229", "00010101T000000", "99991231T235960Z", "20241331T2460"}) {
    for (size_t at = 0; at <= stamp.size(); ++at) {
      for (char put : {'0', '9', '/', ':', 'T', 'Z', 't', '-', '+', ' ', '\0', '\xff'}) {
        std::string text = stamp.substr(0, at) + put + stamp.substr(std::min(at + 1, stamp.size()));
        for (std::string_view v : {std::string_view(text), std::string_view(text).substr(0, at)}) {
          bool isDate = false, expectedIsDate = false;
          EXPECT_EQ(scanStamp(v, &isDate), stampByFields(v, &expectedIsDate)) << v;
          EXPECT_EQ(isDate, expectedIsDate) << v;
        }
      }
    }
  }
}

// Times inside VTIMEZONE blocks are not event times; a file without VEVENT has no events.
TEST(IcsScanTest, IgnoresZonesAndEventlessFiles) {
  std::string zoneOnly =
      "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:X\r\nBEGIN:STANDARD\r\nDTSTART:"
      "19701025T030000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nEND:"
      "VCALENDAR\r\n";
  EXPECT_FALSE(scanBounds(zoneOnly).hasEvents);
  EXPECT_FALSE(scanBounds("").hasEvents);
  std::string withEvent = zoneOnly.substr(0, zoneOnly.size() - 15) +
                          "BEGIN:VEVENT\nDTSTART:20240603T100000Z\nEND:VEVENT\nEND:VCALENDAR\n";
  ScanBounds bounds = scanBounds(withEvent);
  EXPECT_TRUE(bounds.hasEvents);
  EXPECT_GT(bounds.earliest, june2024 - 7 * day);
  EXPECT_LT(bounds.latest, june2024 + 7 * day);
}

// Lines are read as libical reads them: white space before a name's colon, and a BEGIN line
// whose name is followed by VEVENT, whatever follows and whether after a colon or semicolon. Each
// text holds a daily series from 2024-06-03.
TEST(IcsScanTest, ReadsLinesAsLibicalDoes) {
  const char* texts[] = {
      "BEGIN:VEVENT\r\nDTSTART:20240603T100000Z\r\nRRULE :FREQ=DAILY\r\nEND:VEVENT\r\n",
      "BEGIN:VEVENT\r\nDTSTART \t:20240603T100000Z\r\nRRULE\t;X=1:FREQ=DAILY\r\nEND:VEVENT\r\n",
      "BEGIN:VEVENT\x13\x13\r\nDTSTART:20240603T100000Z\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n",
      "BEGIN:vevent-x\r\nDTSTART:20240603T100000Z\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n",
      "BEGIN;VEVENT\r\nDTSTART:20240603T100000Z\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n",
  };
  for (const char* text : texts) {
    ScanBounds bounds = scanBounds(text);
    EXPECT_TRUE(bounds.hasEvents) << text;
    EXPECT_EQ(bounds.latest, scanUnbounded) << text;
  }
}

// A file's zones may put its times further than a day from their wall-clock reading; libical
// takes offsets as they stand, up to 99 hours and beyond.
TEST(IcsScanTest, ZoneOffsetsWidenTheSpan) {
  struct Case {
    const char* offset;
    ScanSeconds reach;
  } cases[] = {{"+0100", 2 * day},
               {"-1400", 2 * day},
               {"+9959", 2 * day + 359940 - day},
               {"-995959", 2 * day + 359999 - day},
               {"+12345", scanUnbounded},
               {"+01:00", scanUnbounded}};
  for (const Case& c : cases) {
    std::string text = std::string("BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Far\r\n") +
                       "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0000\r\n" +
                       "TZOFFSETTO:" + c.offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
                       "BEGIN:VEVENT\r\nDTSTART;TZID=Far:20240601T000000\r\nEND:VEVENT\r\n";
    ScanBounds bounds = scanBounds(text);
    bool unbounded = c.reach == scanUnbounded;
    EXPECT_EQ(bounds.earliest, unbounded ? -scanUnbounded : june2024 - c.reach) << c.offset;
    EXPECT_EQ(bounds.latest, unbounded ? scanUnbounded : june2024 + c.reach) << c.offset;
  }
}

// Whatever libical makes of odd lines, each occurrence that it gives lies within the scan's
// span: the store would pass over the file or merge it too late otherwise.
TEST(IcsScanTest, SpanHoldsWhatLibicalReads) {
  using namespace std::string_literals;
  icstest::useTestZone();
  const std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID:Far\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+9959\r\nTZOFFSETTO:+9959\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  const std::string start = "UID:a\r\nDTSTART:20240603T100000Z\r\n";
  const std::string longer = "DURATION:P30D\r\nEND:VEVENT\r\n";
  const std::string files[] = {
      "BEGIN:VEVENT\r\n" + start + "DTSTART:20250603T100000Z\r\nEND:VEVENT\r\n",
      "BEGIN:VEVENT\r\n" + start + "RRULE :FREQ=DAILY\r\nEND:VEVENT\r\n",
      "BEGIN:VEVENTX\r\n" + start + "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\n",
      "BEGIN;VEVENT\r\n" + start + "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\n",
      "BEGIN:VCALENDAR\r\n" + zone +
          "BEGIN:VEVENT\r\nDTSTART;TZID=Far:20240603T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
      // libical does not take "BEGIN" without a colon for a component, nor must anyone else.
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + start +
          "BEGIN\r\nEND:VEVENT\r\nRRULE:FREQ=DAILY\r\nEND:VCALENDAR\r\nEND:VCALENDAR\r\n",
      "BEGIN:VEVENT\r\n" + start + "RRULE:FREQ=DAILY;UNTIL=20240604T320000Z\r\nEND:VEVENT\r\n",
      // A DTEND that libical drops leaves the DURATION to count: a lower-case T or Z, a line that
      // reaches libical cut, a quote in a parameter's name, a backslash before the colon.
      "BEGIN:VEVENT\r\n" + start + "DTEND:20240603t110000Z\r\n" + longer,
      "BEGIN:VEVENT\r\n" + start + "DTEND:20240603T110000z\r\n" + longer,
      "BEGIN:VEVENT\r\n" + start + "DTEND;X=" + std::string(300000, 'a') + ":20240603T110000Z\r\n" +
          longer,
      "BEGIN:VEVENT\r\n" + start + "DTEND;\"X=a:b\":20240603T110000Z\r\n" + longer,
      "BEGIN:VEVENT\r\n" + start + "DTEND;X=a\\:20240603T110000Z\r\n" + longer,
      // libical reads the RANGE of an override whose parameter name holds a quote.
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + start +
          "RRULE:FREQ=DAILY;COUNT=10\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:a\r\n"
          "RECURRENCE-ID;\"X=a\"b:c\";RANGE=THISANDFUTURE:20240604T100000Z\r\n"
          "DTSTART:20250604T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
      // libical finds no separator first in what follows a separator: here the value begins
      // with the colon, and the RANGE is read as a parameter.
      "BEGIN:VEVENT\r\n" + start + "DTEND;:20240603T110000Z\r\n" + longer,
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + start +
          "RRULE:FREQ=DAILY;COUNT=10\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:a\r\n"
          "RECURRENCE-ID;:X-A=b;RANGE=THISANDFUTURE:20240604T100000Z\r\n"
          "DTSTART:20250604T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
      // libical reads a TZID that ends at a colon up to the last colon before the next
      // parameter, and goes on with the parameters after it.
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + start +
          "RRULE:FREQ=DAILY;COUNT=10\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:a\r\n"
          "RECURRENCE-ID;TZID=A:B;RANGE=THISANDFUTURE:20240604T100000Z\r\n"
          "DTSTART:20250604T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
      // A fold after an empty line that leaves a line starting with white space: libical takes
      // it for a fold of the line before.
      "BEGIN:VEVENT\r\n" + start + "RRULE:FREQ=DAILY;COUNT=2\r\n\r\n  00\r\nEND:VEVENT\r\n",
      "BEGIN:VEVENT\r\n" + start + "DTEND:20240603T110000Z\r\n\r\n  0\r\n" + longer,
      // libical reads a rule up to its first empty part: this one has no COUNT.
      "BEGIN:VEVENT\r\n" + start + "RRULE:FREQ=DAILY;;COUNT=3\r\nEND:VEVENT\r\n",
      // libical reads a fold after an empty line as a line of its own.
      "BEGIN:VEVENT\r\n" + start + "\r\n RRULE:FREQ=DAILY\r\nEND:VEVENT\r\n",
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + start + "EN\r\n D:VEVENT\r\nRRULE:FREQ=DAILY\r\n" +
          "BEGIN:VEVENT\r\n" + start + "END:VEVENT\r\nEND:VCALENDAR\r\n",
      // libical is given zero bytes as spaces, and after a name they are white space. It closes
      // a zone at any END; until END:VTIMEZONE every line of the zone is handed to it.
      "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nEND:\r\nBEGIN"s + '\0' + ":VEVENT\r\n" + start +
          "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VTIMEZONE\r\nEND:VCALENDAR\r\n",
      "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nEND:\r\nBEGIN:VEVENT\r\n"s + start + "RRULE" + '\0' +
          ":FREQ=DAILY\r\nEND:VEVENT\r\nEND:VTIMEZONE\r\nEND:VCALENDAR\r\n",
  };
  const Calendar calendar{"cal", "Cal", ""};
  Instant from = icstest::at("2024-01-01T00:00:00"), to = icstest::at("2030-01-01T00:00:00");
  for (const std::string& file : files) {
    ScanBounds bounds = scanBounds(file);
    int occurrences = 0;
    for (IcsSeries& series : readIcsSeries(file, calendar, "t.ics", from, to)) {
      while (auto next = nextOccurrence(series, from, to)) {
        auto seconds = [](Instant at) {
          return std::chrono::floor<std::chrono::seconds>(at).time_since_epoch().count();
        };
        EXPECT_TRUE(bounds.hasEvents) << file;
        EXPECT_LE(bounds.earliest, seconds(next->start)) << file;
        EXPECT_GE(bounds.latest, seconds(next->end)) << file;
        if (++occurrences == 10) break;
      }
    }
    EXPECT_GT(occurrences, 0) << file;
  }
}

// A file cut off inside an event still counts as having one, with bounds from what was read.
TEST(IcsScanTest, TruncatedEvent) {
  ScanBounds bounds = scanBounds("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20240603T1000");
  EXPECT_TRUE(bounds.hasEvents);
  EXPECT_EQ(bounds.earliest, -scanUnbounded);
}

bool knownZone(const std::string& tzid) {
  return tzid == "Europe/Berlin";
}

// What libical gets: event lines the store reads (folds joined), zones it cannot find
// elsewhere, the calendars around them; not descriptions, alarms, zones it knows, calendar
// properties, other components or stray lines.
TEST(IcsScanTest, EssentialTextKeepsWhatIsRead) {
  std::string text =
      "BEGIN:VCALENDAR\r\nPRODID:x\r\nEND:VEVENT\r\n"
      "BEGIN:VTODO\r\nUID:t\r\nATTACH:abc\r\nEND:VTODO\r\n"
      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
      "BEGIN:VTIMEZONE\r\nTZID:Office\r\nEND:VTIMEZONE\r\n"
      "BEGIN:VEVENT\r\nUID:a\r\nDESCRIPTION:long\r\n text\r\nSUMMARY:Fol\r\n ded\r\n"
      "BEGIN:VALARM\r\nTRIGGER:-PT5M\r\nSUMMARY:alarm\r\nEND:VALARM\r\n"
      "dtstart;TZID=Office:20240101T100000\r\nX-OTHER:1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
      "X-AFTER:1";
  std::string expected =
      "BEGIN:VCALENDAR\r\n"
      "BEGIN:VTIMEZONE\r\nTZID:Office\r\nEND:VTIMEZONE\r\n"
      "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Folded\r\n"
      "dtstart;TZID=Office:20240101T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  EXPECT_EQ(essentialText(text, knownZone), expected);
}

// libical reads a C string and would stop at a zero byte, so it is given a space instead; a line
// that starts with one, which names nothing, is left out: libical would take it for a fold.
TEST(IcsScanTest, EssentialTextGivesZeroBytesAsSpaces) {
  using namespace std::string_literals;
  std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Office\r\nTZOFFSETTO"s + '\0' +
                     ":+0100\r\n" + '\0' + "TZOFFSETTO:+9959\r\nEND:VTIMEZONE\r\n" +
                     "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:zero" + '\0' + "byte\r\n" + '\0' +
                     "x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  std::string expected =
      "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Office\r\nTZOFFSETTO :+0100\r\n"
      "END:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:zero byte\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  EXPECT_EQ(essentialText(text, knownZone), expected);
}

// Lines longer than the limit reach the parser cut at the limit, whether folded or not.
TEST(IcsScanTest, EssentialTextCutsLongLines) {
  std::string summary = "SUMMARY:" + std::string(icsLineByteLimit, 'a') + "\r\n";
  std::string folded = "SUMMARY:x\r\n";
  while (folded.size() <= icsLineByteLimit) folded += " " + std::string(1000, 'b') + "\r\n";
  for (const std::string& line : {summary, folded}) {
    std::string kept = essentialText(
        "BEGIN:VEVENT\r\nUID:u\r\n" + line + "DTSTART:20240101T100000Z\r\nEND:VEVENT\r\n",
        knownZone);
    size_t from = kept.find("SUMMARY:"), to = kept.find("DTSTART");
    ASSERT_NE(to, std::string::npos);
    EXPECT_LE(to - from, icsLineByteLimit + 2);
    EXPECT_GT(to - from, icsLineByteLimit - 1100);
  }
}

// Components nested deeper than any calendar program writes give nothing to parse.
TEST(IcsScanTest, EssentialTextRefusesDeepNesting) {
  auto nested = [](int levels) {
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < levels; ++i) text += "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < levels; ++i) text += "END:VCALENDAR\r\n";
    return text + "END:VCALENDAR\r\n";
  };
  EXPECT_EQ(essentialText(nested(icsNestingLimit - 1), knownZone), nested(icsNestingLimit - 1));
  EXPECT_EQ(essentialText(nested(icsNestingLimit), knownZone), "");
}

}  // namespace
