#!/usr/bin/env python3
"""make_export.py FILE [EVENTS]: writes one calendar file as a long-lived account's export gives
it: one VCALENDAR with two zones (VTIMEZONE blocks for Europe/Berlin and America/New_York) and
EVENTS VEVENTs over 2010-2026. About 12% are series (weekly, daily, monthly; counted, ending, or
open) with EXDATEs; a third of the series have a moved or cancelled occurrence, written right
after the series or far from it, at the end of the file, as accounts that were synced for years
write them. Every event has a folded description, and most have attendees and an alarm; lines end
in CRLF. The same arguments give the same file; 100,000 events make about 68 MB."""
import datetime
import random
import sys

ZONES = {
    "Europe/Berlin": ("+0100", "+0200", "CET", "CEST", "3", "10"),
    "America/New_York": ("-0500", "-0400", "EST", "EDT", "3;BYDAY=2SU", "11;BYDAY=1SU"),
}
WORDS = ("planning review lesson rehearsal dentist call lunch workshop sync budget choir "
         "piano violin recital practice meeting travel train visit doctor school parents "
         "quarterly offsite retro interview board notes agenda follow-up draft").split()
PEOPLE = ("anna.berg", "ben.okafor", "carla.diaz", "dev.patel", "emma.stone", "felix.wu",
          "gina.rossi", "hugo.lang", "ines.moreau", "jon.smith")
FIRST_DAY = datetime.date(2010, 1, 4)
DAYS = (datetime.date(2026, 12, 31) - FIRST_DAY).days


def zone_block(tzid):
    standard, daylight, std_name, dst_name, spring, autumn = ZONES[tzid]
    spring_rule = "BYMONTH=" + spring if "BYDAY" in spring else "BYMONTH=%s;BYDAY=-1SU" % spring
    autumn_rule = "BYMONTH=" + autumn if "BYDAY" in autumn else "BYMONTH=%s;BYDAY=-1SU" % autumn
    return ["BEGIN:VTIMEZONE", "TZID:" + tzid, "X-LIC-LOCATION:" + tzid,
            "BEGIN:DAYLIGHT", "TZOFFSETFROM:" + standard, "TZOFFSETTO:" + daylight,
            "TZNAME:" + dst_name, "DTSTART:19700308T020000", "RRULE:FREQ=YEARLY;" + spring_rule,
            "END:DAYLIGHT", "BEGIN:STANDARD", "TZOFFSETFROM:" + daylight,
            "TZOFFSETTO:" + standard, "TZNAME:" + std_name, "DTSTART:19701101T020000",
            "RRULE:FREQ=YEARLY;" + autumn_rule, "END:STANDARD", "END:VTIMEZONE"]


def fold(line):
    out, line = line[:75], line[75:]
    while line:
        out, line = out + "\r\n " + line[:74], line[74:]
    return out


def stamp(day, minutes):
    return "%sT%02d%02d00" % (day.strftime("%Y%m%d"), minutes // 60, minutes % 60)


def words(rng, low, high):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randrange(low, high)))


def common(rng, uid, title):
    made = FIRST_DAY + datetime.timedelta(days=rng.randrange(DAYS))
    lines = ["UID:" + uid, "DTSTAMP:20241201T101500Z",
             "CREATED:%sT080000Z" % made.strftime("%Y%m%d"),
             "LAST-MODIFIED:%sT091500Z" % made.strftime("%Y%m%d"), "SEQUENCE:%d" % rng.randrange(4),
             "SUMMARY:" + title,
             fold("DESCRIPTION:" + words(rng, 6, 26).capitalize() + ".\\n\\nJoin: https://meet."
                  "example.org/%08x" % rng.getrandbits(32)),
             "LOCATION:Room %d\\, Building %s" % (rng.randrange(100, 500), rng.choice("ABCD"))]
    if rng.random() < 0.6:
        organizer = rng.choice(PEOPLE)
        lines.append("ORGANIZER;CN=%s:mailto:%s@example.org" % (organizer.title(), organizer))
        for person in rng.sample(PEOPLE, rng.randrange(1, 3)):
            lines.append(fold("ATTENDEE;PARTSTAT=ACCEPTED;CN=%s:mailto:%s@example.org" % (person.title(), person)))
    if rng.random() < 0.1:
        lines.append("TRANSP:TRANSPARENT")
    return lines


def alarm(rng):
    if rng.random() < 0.3:
        return []
    return ["BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder",
            "TRIGGER:-PT%dM" % rng.choice((5, 10, 15, 30)), "END:VALARM"]


def series_rule(rng, day):
    kind = rng.randrange(6)
    if kind == 0:  # most weekly meetings end after a year or three; some never do
        rule = "FREQ=WEEKLY;BYDAY=%s" % day.strftime("%a")[:2].upper()
        if rng.random() < 0.25:
            return rule
        end = day + datetime.timedelta(days=rng.randrange(365, 3 * 365))
        return rule + ";UNTIL=%sT225959Z" % end.strftime("%Y%m%d")
    if kind == 1:
        return "FREQ=WEEKLY;COUNT=%d" % rng.randrange(5, 60)
    if kind == 2:
        return "FREQ=DAILY;COUNT=%d" % rng.randrange(3, 30)
    if kind == 3:
        end = day + datetime.timedelta(days=rng.randrange(30, 700))
        return "FREQ=WEEKLY;INTERVAL=2;UNTIL=%sT225959Z" % end.strftime("%Y%m%d")
    if kind == 4:
        return "FREQ=MONTHLY;BYMONTHDAY=%d;COUNT=%d" % (day.day, rng.randrange(6, 36))
    end = day + datetime.timedelta(days=rng.randrange(30, 400))
    return "FREQ=WEEKLY;BYDAY=MO,WE,FR;UNTIL=%sT225959Z" % end.strftime("%Y%m%d")


def event(rng, n, late):
    uid = "%08x-%04x-%012x@export.example.org" % (rng.getrandbits(32), n % 65536,
                                                  rng.getrandbits(48))
    tzid = "Europe/Berlin" if rng.random() < 0.7 else "America/New_York"
    day = FIRST_DAY + datetime.timedelta(days=rng.randrange(DAYS))
    start = rng.randrange(7 * 60, 19 * 60, 15)
    length = rng.choice((30, 45, 60, 60, 90, 120))
    title = words(rng, 1, 5).capitalize()
    lines = ["BEGIN:VEVENT"] + common(rng, uid, title)
    if n % 50 == 3:  # all-day
        lines += ["DTSTART;VALUE=DATE:" + day.strftime("%Y%m%d"),
                  "DTEND;VALUE=DATE:" + (day + datetime.timedelta(days=1)).strftime("%Y%m%d")]
        return lines + alarm(rng) + ["END:VEVENT"], []
    end = min(start + length, 23 * 60 + 45)
    lines += ["DTSTART;TZID=%s:%s" % (tzid, stamp(day, start)),
              "DTEND;TZID=%s:%s" % (tzid, stamp(day, end))]
    if n % 25 not in (1, 9, 17):  # 12% are series
        return lines + alarm(rng) + ["END:VEVENT"], []
    lines.append("RRULE:" + series_rule(rng, day))
    for k in range(rng.randrange(0, 6)):
        skipped = day + datetime.timedelta(days=7 * rng.randrange(1, 40))
        lines.append("EXDATE;TZID=%s:%s" % (tzid, stamp(skipped, start)))
    lines += alarm(rng) + ["END:VEVENT"]
    if rng.random() > 0.35:
        return lines, []
    moved_day = day + datetime.timedelta(days=7 * rng.randrange(1, 8))
    moved = ["BEGIN:VEVENT"] + common(rng, uid, title + " (moved)") + [
        "RECURRENCE-ID;TZID=%s:%s" % (tzid, stamp(moved_day, start)),
        "DTSTART;TZID=%s:%s" % (tzid, stamp(moved_day, min(start + 60, 22 * 60))),
        "DTEND;TZID=%s:%s" % (tzid, stamp(moved_day, min(end + 60, 23 * 60)))]
    if rng.random() < 0.2:
        moved.append("STATUS:CANCELLED")
    moved.append("END:VEVENT")
    if late and rng.random() < 0.5:
        return lines, moved  # written far away, at the end of the file
    return lines + moved, []


def main():
    path, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    rng = random.Random(20241201)
    far = []
    with open(path, "w", newline="") as out:
        head = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Example Corp.//Calendar Export//EN",
                "CALSCALE:GREGORIAN", "METHOD:PUBLISH", "X-WR-CALNAME:Work",
                "X-WR-TIMEZONE:Europe/Berlin"]
        out.write("\r\n".join(head + zone_block("Europe/Berlin") + zone_block("America/New_York")))
        out.write("\r\n")
        for n in range(count):
            lines, later = event(rng, n, True)
            out.write("\r\n".join(lines) + "\r\n")
            far += later
        out.write("\r\n".join(far + ["END:VCALENDAR"]) + "\r\n")


if __name__ == "__main__":
    main()
