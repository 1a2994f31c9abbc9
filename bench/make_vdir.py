#!/usr/bin/env python3
"""make_vdir.py ROOT [EVENTS]: writes a vdir store of calendar files under ROOT, one event per
file as CalDAV sync tools keep them: single events spread over 2022-2026, 5% weekly or daily
series with EXDATEs and a moved occurrence, a few all-day events; CRLF, folded lines and a
VTIMEZONE block as calendar programs write them. The same arguments give the same files."""
import datetime
import os
import random
import sys

ZONE = """BEGIN:VTIMEZONE
TZID:Europe/Berlin
BEGIN:DAYLIGHT
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
TZNAME:CEST
DTSTART:19700329T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
TZNAME:CET
DTSTART:19701025T030000
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU
END:STANDARD
END:VTIMEZONE
"""
WORDS = ("planning review lesson rehearsal dentist call lunch workshop sync budget choir "
         "piano violin recital practice meeting travel train visit doctor school parents").split()


def stamp(day, minutes):
    return "%sT%02d%02d00" % (day.replace("-", ""), minutes // 60, minutes % 60)


def day_of(n, base="2022-01-01"):
    return (datetime.date.fromisoformat(base) + datetime.timedelta(days=n)).isoformat()


def fold(line):
    out, line = line[:75], line[75:]
    while line:
        out, line = out + "\r\n " + line[:74], line[74:]
    return out


def event(rng, uid, n):
    day = day_of(rng.randrange(5 * 365))
    start = rng.randrange(7 * 60, 19 * 60, 15)
    length = rng.choice((30, 45, 60, 90, 120))
    title = " ".join(rng.choice(WORDS) for _ in range(rng.randrange(1, 5))).capitalize()
    lines = ["BEGIN:VEVENT", "UID:" + uid, "DTSTAMP:20240101T000000Z", "SUMMARY:" + title]
    about = "DESCRIPTION:" + " ".join(rng.choice(WORDS) for _ in range(rng.randrange(5, 60)))
    if n % 100 < 2:  # all-day
        lines += ["DTSTART;VALUE=DATE:" + day.replace("-", ""),
                  "DTEND;VALUE=DATE:" + day_of(rng.randrange(1, 4), day).replace("-", "")]
    else:
        lines += ["DTSTART;TZID=Europe/Berlin:" + stamp(day, start),
                  "DTEND;TZID=Europe/Berlin:" + stamp(day, min(start + length, 23 * 60 + 45))]
    override = []
    if n % 20 == 7:  # a series: weekly or daily, bounded or not, with exceptions
        kind = rng.choice(("FREQ=WEEKLY;BYDAY=MO,WE", "FREQ=WEEKLY", "FREQ=DAILY;COUNT=30",
                           "FREQ=WEEKLY;UNTIL=20261231T230000Z", "FREQ=MONTHLY;BYMONTHDAY=15"))
        lines.append("RRULE:" + kind)
        if "TZID" in lines[5]:
            lines.append("EXDATE;TZID=Europe/Berlin:" + stamp(day, start))
            moved = day_of(7, day)
            override = ["BEGIN:VEVENT", "UID:" + uid, "DTSTAMP:20240101T000000Z",
                        "RECURRENCE-ID;TZID=Europe/Berlin:" + stamp(moved, start),
                        "DTSTART;TZID=Europe/Berlin:" + stamp(moved, min(start + 60, 22 * 60)),
                        "DTEND;TZID=Europe/Berlin:" + stamp(moved, min(start + 120, 23 * 60)),
                        "SUMMARY:" + title + " (moved)", "END:VEVENT"]
    if n % 10 == 3:
        lines.append("TRANSP:TRANSPARENT")
    lines += [fold(about), "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:-PT15M",
              "DESCRIPTION:Reminder", "END:VALARM", "END:VEVENT"]
    body = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Mozilla.org/NONSGML Mozilla Calendar V1.1//EN"]
    text = "\r\n".join(body) + "\r\n" + ZONE.replace("\n", "\r\n")
    return text + "\r\n".join(lines + override + ["END:VCALENDAR"]) + "\r\n"


def main():
    root, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    rng = random.Random(20240610)
    calendars = ("home", "work", "lessons")
    for name in calendars:
        os.makedirs(os.path.join(root, name), exist_ok=True)
        with open(os.path.join(root, name, "displayname"), "w") as f:
            f.write(name.capitalize())
    for n in range(count):
        uid = "%08x-%04x-bench@example.org" % (rng.getrandbits(32), n)
        with open(os.path.join(root, calendars[n % 3], uid + ".ics"), "w", newline="") as f:
            f.write(event(rng, uid, n))


if __name__ == "__main__":
    main()
