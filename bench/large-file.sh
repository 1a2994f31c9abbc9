#!/bin/sh
# Benchmark of calendar-reader on single large files: one event carrying an inline attachment
# (base64 in folded lines, as Outlook writes it) of 20 MB and 100 MB, and 100 MB in one unfolded
# line, beside the same event without attachment. For each: the events in the answer (1 is
# right), the median wall and processor time of RUNS whole "events" requests, the largest peak
# resident memory, and the time to merely read the file once (floor). The aim: well under a
# second, and a peak memory that does not grow with the attachment.
#   bench/large-file.sh [BUILD_DIR] [RUNS]      (needs python3 and a C compiler; not part of ctest)
set -eu
. "$(dirname "$0")/setup.sh"
runs=${2:-11}

python3 - "$work/data/calendars" <<'EOF'
import os, sys
root = sys.argv[1]
head = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\nUID:slides\r\n"
        "DTSTART:20240610T090000Z\r\nDTEND:20240610T100000Z\r\nSUMMARY:Review with slides\r\n")
tail = "END:VEVENT\r\nEND:VCALENDAR\r\n"
attach = "ATTACH;FMTTYPE=application/pdf;ENCODING=BASE64;VALUE=BINARY:"
chunk = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0"  # 74

def write(name, body):
    os.makedirs(os.path.join(root, name))
    with open(os.path.join(root, name, "event.ics"), "w", newline="") as f:
        f.write(head + body + tail)

def folded(size):
    lines = [attach + chunk[:14]] + [" " + chunk] * (size // 77)
    return "\r\n".join(lines) + "\r\n"

write("plain", "")
write("folded20", folded(20 * 10**6))
write("folded100", folded(100 * 10**6))
write("line100", attach + chunk * (100 * 10**6 // 74) + "\r\n")
EOF

printf '\n%-24s %9s %7s %10s %10s %14s %12s\n' "median of $runs runs" "file MB" events \
  "wall ms" "cpu ms" "peak RSS MiB" "read ms"
for name in plain folded20 folded100 line100; do
  printf '{"cmd":"events","start":"2024-06-10T00:00:00Z","end":"2024-06-11T00:00:00Z","calendarIds":["%s"]}' \
    "$name" >"$work/request.json"
  count=$("$reader" <"$work/request.json" | grep -o '"calendarId"' | wc -l)
  size=$(stat -c %s "$work/data/calendars/$name/event.ics")
  figures=$("$work/median_run" "$runs" "$work/request.json" "$reader")
  floor=$("$work/median_run" "$runs" /dev/null "$work/read_floor" "$work/data/calendars/$name")
  echo "$name $size $count $figures $floor" | awk '{
    printf "%-24s %9.1f %7d %10.1f %10.1f %14.1f %12.1f\n", $1, $2 / 1e6, $3, $4 / 1e3, $5 / 1e3,
      $6 / 1024, $7 / 1e3 }'
done
