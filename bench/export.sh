#!/bin/sh
# Benchmark of calendar-reader on one calendar that is a long-lived account's export: a single
# file of 20,000 and of 100,000 events (bench/make_export.py), asked for a week and for a year.
# For each: the events in the answer, the median wall and processor time of RUNS whole "events"
# requests as a ratio to the floor of reading the file once (read_floor.c, measured in the same
# run), and the largest peak resident memory. Targets: 20,000 events, a week <= 20x the floor and
# at most 32 MB; 100,000 events, a week and a year answered with their events, at most 64 MB.
#   bench/export.sh [BUILD_DIR] [RUNS]      (needs python3 and a C compiler; not part of ctest)
set -eu
. "$(dirname "$0")/setup.sh"
runs=${2:-11}

for size in 20000 100000; do
  mkdir -p "$work/data/calendars/export-$size"
  python3 bench/make_export.py "$work/data/calendars/export-$size/calendar.ics" "$size"
done

printf '\n%-22s %8s %7s %9s %9s %7s %7s %9s %7s\n' "median of $runs runs" "file MB" events \
  "wall ms" "cpu ms" "x wall" "x cpu" "peak MiB" target
for size in 20000 100000; do
  folder=$work/data/calendars/export-$size
  floor=$("$work/median_run" "$runs" /dev/null "$work/read_floor" "$folder")
  for range in week year; do
    case $range in
      week) span='"start":"2024-06-10T00:00:00Z","end":"2024-06-17T00:00:00Z"' ;;
      year) span='"start":"2024-01-01T00:00:00Z","end":"2025-01-01T00:00:00Z"' ;;
    esac
    target="-"
    [ "$size" = 20000 ] && [ "$range" = week ] && target="20x 32M"
    [ "$size" = 100000 ] && target="64M"
    printf '{"cmd":"events",%s,"calendarIds":["export-%s"]}' "$span" "$size" >"$work/request.json"
    count=$("$reader" <"$work/request.json" | grep -o '"calendarId"' | wc -l)
    bytes=$(stat -c %s "$folder/calendar.ics")
    figures=$("$work/median_run" "$runs" "$work/request.json" "$reader")
    echo "$size $range $bytes $count $figures $floor" | awk -v target="$target" '{
      printf "%-22s %8.1f %7d %9.1f %9.1f %7.2f %7.2f %9.1f %7s\n", $1 " events, " $2, $3 / 1e6,
        $4, $5 / 1e3, $6 / 1e3, $5 / $8, $6 / ($9 > 0 ? $9 : 1), $7 / 1024, target }'
  done
  echo "$size $floor" | awk '{ printf "%-22s %8s %7s %9.1f %9.1f\n", $1 " events, read", "", "",
    $2 / 1e3, $3 / 1e3 }'
done
