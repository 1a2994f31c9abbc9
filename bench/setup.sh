# Sourced by the calendar benchmarks (`. "$(dirname "$0")/setup.sh"`), with their arguments: from
# the repository's root, the calendar-reader of BUILD_DIR ($1, else build/default), built when
# missing; a scratch folder $work, removed on exit, holding the helpers read_floor and
# median_run; the store's home in $work/data, and the zone of the runs.
cd "$(dirname "$0")/.."
build=${1:-build/default}
reader=$build/calendar/calendar-reader
[ -x "$reader" ] || cmake --build "$build" --target calendar-reader >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/read_floor" bench/read_floor.c
cc -O2 -o "$work/median_run" bench/median_run.c
export XDG_DATA_HOME="$work/data" TZ=Europe/Berlin
