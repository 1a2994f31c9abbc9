#!/bin/sh
# Benchmark of calendar-reader on files whose rules cost the most work that a file may cause:
# many series whose rules never or seldom match (daily, yearly with week numbers, BYSETPOS,
# sub-daily rules that never reach their listed second), free secondly series that give
# instance after instance in a zone, thousands of RRULEs in one event, and rules of the Chinese
# and Hebrew calendars that seldom match, and zoned series in the year 2999, where libical
# expands the zone again at every conversion (by its rules, and by RDATEs and EXDATEs). Each file is one calendar of its own, asked for
# the years 2000 to 2400 (one year for the instance-heavy ones and the far one). Per file: the
# events in the answer, the median wall and processor time of RUNS "events" requests, the
# largest peak resident memory, and the wall time as a ratio to two floors measured in the same
# run: reading the file's bytes once (read_floor) and the same request on an empty calendar
# (the program's own cost). On a machine shared with other work the processor time is the
# steadier figure.
#   bench/hostile-rules.sh [BUILD_DIR] [RUNS]      (needs python3 and a C compiler; not part of ctest)
set -eu
. "$(dirname "$0")/setup.sh"
runs=${2:-3}

python3 - "$work/data/calendars" <<'PYTHON'
import os, sys
root = sys.argv[1]
BERLIN = ("BEGIN:VTIMEZONE\r\nTZID:Custom/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\n"
          "TZOFFSETTO:+0200\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
          "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
          "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
          "END:VTIMEZONE\r\n")

def write(name, events, zone=""):
    os.makedirs(os.path.join(root, name))
    with open(os.path.join(root, name, "hostile.ics"), "w", newline="") as f:
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n" + zone)
        f.write("".join(events))
        f.write("END:VCALENDAR\r\n")

def event(uid, start, rules, extra=""):
    return ("BEGIN:VEVENT\r\nUID:%s\r\n%s\r\n" % (uid, start) +
            "".join("RRULE:%s\r\n" % r for r in rules) + extra + "SUMMARY:Hostile\r\nEND:VEVENT\r\n")

def series(name, count, rule, start=lambda i: "DTSTART:19000101T090000Z", extra="", zone=""):
    write(name, [event("%s-%d" % (name, i), start(i), [rule], extra) for i in range(count)], zone)

empty = os.path.join(root, "empty")
os.makedirs(empty)
open(os.path.join(empty, "empty.ics"), "w").write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n")
series("daily-never", 2000, "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30")
series("yearly-weekno-never", 2000, "FREQ=YEARLY;BYWEEKNO=20;BYYEARDAY=1,-1;BYDAY=1MO,-1FR")
series("monthly-setpos-rare", 2000, "FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=13;BYDAY=FR;BYSETPOS=-1")
series("secondly-never", 2000, "FREQ=SECONDLY;INTERVAL=60;BYSECOND=59")
series("secondly-free-zoned", 200, "FREQ=SECONDLY",
       start=lambda i: "DTSTART;TZID=Europe/Berlin:20240101T000000", extra="TRANSP:TRANSPARENT\r\n")
series("secondly-free-vtimezone", 200, "FREQ=SECONDLY",
       start=lambda i: "DTSTART;TZID=Custom/Berlin:20240101T000000", extra="TRANSP:TRANSPARENT\r\n",
       zone=BERLIN)
write("many-rrules", [event("many-%d" % i, "DTSTART:19000101T090000Z",
                            ["FREQ=DAILY;INTERVAL=%d;BYMONTH=2;BYMONTHDAY=30" % (n + 1)
                             for n in range(5000)]) for i in range(20)])
series("chinese-monthly-rare", 300, "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTH=12L;BYMONTHDAY=30",
       start=lambda i: "DTSTART:%04d0101T090000Z" % (1000 + 3 * i))
series("chinese-yearly-rare", 300, "RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=12L;BYMONTHDAY=30",
       start=lambda i: "DTSTART:%04d0101T090000Z" % (1000 + 3 * i))
series("zoned-year-3000", 20, "FREQ=HOURLY",
       start=lambda i: "DTSTART;TZID=Europe/Berlin:29990101T000000", extra="TRANSP:TRANSPARENT\r\n")
write("dates-year-3000", [event("dates-%d" % i, "DTSTART;TZID=Europe/Berlin:29990101T000000", [],
                               "".join("%s;TZID=Europe/Berlin:2999%02d%02dT%02d0000\r\n"
                                       % ("RDATE" if k % 2 else "EXDATE", 1 + k % 12, 1 + k % 28,
                                          k % 24) for k in range(400))) for i in range(5)])
series("hebrew-daily-never", 300, "RSCALE=HEBREW;FREQ=DAILY;BYMONTH=5L;BYMONTHDAY=31",
       start=lambda i: "DTSTART:%04d0101T090000Z" % (1000 + 3 * i))
PYTHON

request() {  # calendar start end
  printf '{"cmd":"events","start":"%s","end":"%s","calendarIds":["%s"]}' "$2" "$3" "$1" \
    >"$work/$1.json"
}
printf '\n%-26s %8s %7s %9s %9s %9s %9s %9s\n' "median of $runs runs" "file KB" events \
  "wall ms" "cpu ms" "x read" "x empty" "peak MiB"
empty=0
for name in empty daily-never yearly-weekno-never monthly-setpos-rare secondly-never \
  secondly-free-zoned secondly-free-vtimezone many-rrules chinese-monthly-rare \
  chinese-yearly-rare hebrew-daily-never zoned-year-3000 dates-year-3000; do
  case $name in
    secondly-free-*) request "$name" 2024-01-01T00:00:00Z 2025-01-01T00:00:00Z ;;
    zoned-year-3000 | dates-year-3000) request "$name" 2999-01-01T00:00:00Z 3000-01-01T00:00:00Z ;;
    *) request "$name" 2000-01-01T00:00:00Z 2400-01-01T00:00:00Z ;;
  esac
  count=$("$reader" <"$work/$name.json" | grep -o '"calendarId"' | wc -l)
  size=$(stat -c %s "$work/data/calendars/$name/hostile.ics" 2>/dev/null || echo 0)
  figures=$("$work/median_run" "$runs" "$work/$name.json" "$reader")
  floor=$("$work/median_run" "$runs" /dev/null "$work/read_floor" "$work/data/calendars/$name")
  [ "$name" = empty ] && empty=$(echo "$figures" | cut -d' ' -f1)
  echo "$name $size $count $figures $floor $empty" | awk '{
    printf "%-26s %8.0f %7d %9.1f %9.1f %9.1f %9.1f %9.1f\n", $1, $2 / 1e3, $3, $4 / 1e3,
      $5 / 1e3, $4 / $7, $4 / $10, $6 / 1024 }'
done
