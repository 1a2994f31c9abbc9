#!/bin/sh
# Benchmark of calendar-reader on series that carry thousands of EXDATEs each: two calendars of
# 20 daily series of ten years, one file each (about 1.8 MB a calendar), with a TZID on every
# EXDATE: in "system" a zone of the system's database, in "outlook" one that only the file's
# VTIMEZONE defines, with rules from 1601 as Outlook writes them; and a third, "rdates", whose 20
# series are the same days written as RDATEs, in the system's zone. For a week and a year of each:
# the events in the answer, the median wall and processor time of RUNS whole "events" requests
# as a ratio to the floor of reading that calendar's files once (read_floor.c), and the largest
# peak resident memory. The target is 10x the floor.
#   bench/exdates.sh [BUILD_DIR] [RUNS]      (needs python3 and a C compiler; not part of ctest)
set -eu
. "$(dirname "$0")/setup.sh"
runs=${2:-11}

python3 - "$work/data/calendars" <<'EOF'
import datetime, os, sys
root = sys.argv[1]
ZONE = """BEGIN:VTIMEZONE
TZID:{tzid}
BEGIN:STANDARD
DTSTART:16010101T030000
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:16010101T020000
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3
END:DAYLIGHT
END:VTIMEZONE
"""
first = datetime.date(2016, 1, 4)
for n in range(60):
    calendar = ["system", "outlook", "rdates"][n // 20]
    tzid = "W. Europe Standard Time" if calendar == "outlook" else "Europe/Berlin"
    clock = "T%02d%02d00" % (7 + n % 12, 15 * (n % 4))
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Bench//EN"]
    lines += ZONE.format(tzid=tzid).splitlines()
    lines += ["BEGIN:VEVENT", "UID:series-%02d@example.org" % n, "DTSTAMP:20240101T000000Z",
              "SUMMARY:Daily practice %d" % n,
              "DTSTART;TZID=%s:%s%s" % (tzid, first.strftime("%Y%m%d"), clock),
              "DURATION:PT45M"]
    if calendar != "rdates":
        lines.append("RRULE:FREQ=DAILY;UNTIL=20251231T230000Z")
    # Every other day is excluded (about 1,800 EXDATEs per series), or is an RDATE.
    for day in range(0, 3650):
        if (day + n) % 2 != 0:
            date = first + datetime.timedelta(days=day)
            lines.append("%s;TZID=%s:%s%s" % ("RDATE" if calendar == "rdates" else "EXDATE", tzid,
                                               date.strftime("%Y%m%d"), clock))
    lines += ["END:VEVENT", "END:VCALENDAR"]
    os.makedirs(os.path.join(root, calendar), exist_ok=True)
    with open(os.path.join(root, calendar, "series-%02d.ics" % n), "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
EOF

printf '\n%-28s %7s %10s %10s %8s %8s %14s\n' "median of $runs runs" events "wall ms" "cpu ms" \
  "x wall" "x cpu" "peak RSS MiB"
for calendar in system outlook rdates; do
  size=$(cat "$work/data/calendars/$calendar"/*.ics | wc -c)
  floor=$("$work/median_run" "$runs" /dev/null "$work/read_floor" "$work/data/calendars/$calendar")
  echo "$floor" | awk -v name="$calendar: read (floor)" -v mb="$size" '{
    printf "%-28s %7s %10.2f %10.2f %8s %8s %14.1f   %.1f MB\n", name, "", $1 / 1e3, $2 / 1e3,
      "", "", $3 / 1024, mb / 1e6 }'
  for range in week year; do
    case $range in
      week) start=2024-06-10T00:00:00Z end=2024-06-17T00:00:00Z ;;
      year) start=2024-01-01T00:00:00Z end=2025-01-01T00:00:00Z ;;
    esac
    printf '{"cmd":"events","start":"%s","end":"%s","calendarIds":["%s"]}' "$start" "$end" \
      "$calendar" >"$work/request.json"
    count=$("$reader" <"$work/request.json" | grep -o '"calendarId"' | wc -l)
    figures=$("$work/median_run" "$runs" "$work/request.json" "$reader")
    echo "$count $figures $floor" | awk -v name="$calendar: one $range" '{
      printf "%-28s %7d %10.2f %10.2f %8.1f %8.1f %14.1f\n", name, $1, $2 / 1e3, $3 / 1e3,
        $2 / $5, $3 / ($6 > 0 ? $6 : 1), $4 / 1024 }'
  done
done
echo "target: 10x the floor"
