#!/bin/sh
# Benchmark of calendar-reader as whole processes over a generated store of 10,000 events:
# an "events" request for one week and for one year, and a "status" request. Each is compared
# with a floor measured in the same run: reading every file of the store once (read_floor.c)
# for the event requests, starting /bin/true for "status". Medians of RUNS runs, wall time and
# processor time (user and system), with the largest peak resident memory; the targets are week
# <= 1.25x, year <= 1.5x, status <= 2x.
#   bench/events.sh [BUILD_DIR] [RUNS]      (needs python3 and a C compiler; not part of ctest)
set -eu
. "$(dirname "$0")/setup.sh"
runs=${2:-21}
python3 bench/make_vdir.py "$work/data/calendars" 10000

ids='["home","work","lessons"]'
printf '{"cmd":"events","start":"2024-06-10T00:00:00Z","end":"2024-06-17T00:00:00Z","calendarIds":%s}' "$ids" >"$work/week.json"
printf '{"cmd":"events","start":"2024-01-01T00:00:00Z","end":"2025-01-01T00:00:00Z","calendarIds":%s}' "$ids" >"$work/year.json"
printf '{"cmd":"status"}' >"$work/status.json"
: >"$work/none"

for request in week year; do
  count=$("$reader" <"$work/$request.json" | grep -o '"calendarId"' | wc -l)
  echo "$request: $count events in the answer"
done

measure() { "$work/median_run" "$runs" "$@" | cut -d' ' -f1-3; }
floor=$(measure "$work/none" "$work/read_floor" "$work/data/calendars")
week=$(measure "$work/week.json" "$reader")
year=$(measure "$work/year.json" "$reader")
truefloor=$(measure "$work/none" /bin/true)
status=$(measure "$work/status.json" "$reader")

printf '\n%-28s %10s %10s %8s %8s %7s %9s\n' "median of $runs runs" "wall us" "cpu us" "x wall" "x cpu" target "peak MiB"
row() {  # name "wall cpu peak" "floor wall floor cpu floor peak" target
  echo "$2 $3" | awk -v name="$1" -v target="$4" '{
    printf "%-28s %10d %10d %8s %8s %7s %9.1f\n", name, $1, $2,
      (target == "" ? "" : sprintf("%.2f", $1 / $4)), (target == "" ? "" : sprintf("%.2f", $2 / ($5 > 0 ? $5 : 1))), target, $3 / 1024 }'
}
row "read every file (floor)" "$floor" "$floor" ""
row "events, one week" "$week" "$floor" "1.25x"
row "events, one year" "$year" "$floor" "1.5x"
row "/bin/true (floor)" "$truefloor" "$truefloor" ""
row "status" "$status" "$truefloor" "2x"
