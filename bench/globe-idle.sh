#!/bin/sh
# Prints how much processor time an idle globe-watch uses: the program listens to an emulated
# keyboard (umockdev) that stays quiet, beside a device that is no keyboard, and its user and
# system time over 10 seconds is read from /proc. Measured twice: with inotify finding new
# devices, and without it (inotify taken away by a preloaded stand-in), where the device folder
# is rescanned every 3 seconds. Usage: bench/globe-idle.sh [build folder], default build/default.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/default}
seconds=10
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fifo=$home/input
mkfifo "$fifo"

# measure LABEL [STEP...]: one idle run of the watcher in a test bed with the extra bed steps.
measure() {
  label=$1
  shift
  HOME=$home XDG_RUNTIME_DIR=$home XDG_CONFIG_HOME=$home/config \
    "$build/tests/globe/globe-testbed" tests/globe/keyboards "$build/globe/globe-watch" "$@" \
    add:bad-touchpad:tests/globe/keys/no-keys.events \
    add:fn-keyboard:tests/globe/keys/hotplug-fn-held.events start <"$fifo" >"$home/out" &
  exec 3>"$fifo"  # held open: the watcher runs until this closes
  sleep 2
  pid=$(pgrep -n -f "^$build/globe/globe-watch" || pgrep -n -x globe-watch)
  t0=$(ticks); w0=$(switches)
  sleep $seconds
  t1=$(ticks); w1=$(switches)
  exec 3>&-
  wait
  head -1 "$home/out" | grep -qx ready || echo "warning: the watcher was not listening"
  awk -v l="$label" -v t="$((t1 - t0))" -v s="$seconds" -v w="$((w1 - w0))" 'BEGIN {
    printf "globe-watch idle over %d s, %s: %.4f%% of one core (%.3f ms), %d wake-ups of the main thread\n",
           s, l, 100 * t / 1e9 / s, t / 1e6, w }'
}
# Processor time in nanoseconds over all threads (schedstat is finer than the clock ticks of stat).
ticks() { cat /proc/"$pid"/task/*/schedstat | awk '{sum += $1} END {print sum}'; }
switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }

measure "with inotify"
measure "without inotify" "preload:$PWD/$build/tests/globe/libinotify_fails_init.so"
