#!/bin/sh
# Benchmark of calendar-reader's "status" as whole processes: an empty store, a store of 10,000
# event files in three calendars, and 100 calendars as sync tools keep them (four accounts of 23
# calendars and eight calendars of this machine, each with a display name, a colour and a few
# event files). Each is compared with the floor of starting /bin/true, measured in the same run;
# the target is 2x. Medians of RUNS runs: wall time, processor time (user and system) and peak
# memory; and the system calls of one run, where strace is installed.
#   bench/status.sh [BUILD_DIR] [RUNS]      (needs python3 and a C compiler; not part of ctest)
set -eu
. "$(dirname "$0")/setup.sh"
runs=${2:-101}

mkdir -p "$work/empty" "$work/hundred/calendars"
python3 bench/make_vdir.py "$work/data/calendars" 10000
python3 - "$work/hundred/calendars" <<'EOF'
import os, sys
root = sys.argv[1]
def calendar(path, title):
    os.makedirs(path)
    with open(os.path.join(path, "displayname"), "w") as f:
        f.write(title + "\n")
    with open(os.path.join(path, "color"), "w") as f:
        f.write("#3a7bd5\n")
    for n in range(3):
        with open(os.path.join(path, "event-%d.ics" % n), "w", newline="") as f:
            f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n")
for a in range(4):
    account = os.path.join(root, "account-%d" % a)
    for c in range(23):
        calendar(os.path.join(account, "calendar-%02d" % c), "Calendar %d.%d" % (a, c))
    with open(os.path.join(account, "displayname"), "w") as f:
        f.write("Account %d\n" % a)
for c in range(8):
    calendar(os.path.join(root, "local-%d" % c), "Local %d" % c)
EOF
printf '{"cmd":"status"}' >"$work/status.json"
: >"$work/none"

measure() { "$work/median_run" "$runs" "$@"; }
calls() {  # the system calls of one run of the reader with the store under $1
  command -v strace >/dev/null || { echo "-"; return; }
  XDG_DATA_HOME=$1 strace -f -c -o "$work/calls" "$reader" <"$work/status.json" >/dev/null
  awk '$NF == "total" { print $(NF - 2) + 0 }' "$work/calls"
}
truefloor=$(measure "$work/none" /bin/true)
empty=$(XDG_DATA_HOME=$work/empty measure "$work/status.json" "$reader")
files=$(XDG_DATA_HOME=$work/data measure "$work/status.json" "$reader")
hundred=$(XDG_DATA_HOME=$work/hundred measure "$work/status.json" "$reader")

printf '%-30s %9s %9s %7s %7s %8s %7s %6s\n' "median of $runs runs" "wall us" "cpu us" "x wall" \
  "x cpu" "peak KiB" "calls" target
row() {  # name "wall cpu peak" "floor wall, cpu and peak" calls target
  echo "$2 $3" | awk -v name="$1" -v calls="$4" -v target="$5" '{
    printf "%-30s %9d %9d %7s %7s %8d %7s %6s\n", name, $1, $2,
      (target == "" ? "" : sprintf("%.2f", $1 / $4)), (target == "" ? "" : sprintf("%.2f", $2 / ($5 > 0 ? $5 : 1))),
      $3, calls, target }'
}
row "/bin/true (floor)" "$truefloor" "$truefloor" "" ""
row "status, empty store" "$empty" "$truefloor" "$(calls "$work/empty")" "2x"
row "status, 10,000 event files" "$files" "$truefloor" "$(calls "$work/data")" "2x"
row "status, 100 calendars" "$hundred" "$truefloor" "$(calls "$work/hundred")" "2x"
