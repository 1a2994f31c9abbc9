#!/bin/sh
# package_test.sh CPACK BUILD SOURCE WORK KIND: the Linux install and package, as a packager and
# a host meet them (KIND: "sanitized" for a sanitizer build, else "plain").
# - `cmake --install` of BUILD, into a scratch DESTDIR with another prefix, puts the programs in
#   <prefix>/libexec/tremona-helpers and the polkit action in polkit's own folder;
# - CPack makes the Debian package, in which lintian finds no error, which holds the programs and
#   the polkit action, and whose Depends names the package of every library that the programs
#   themselves load or open (watched with the dynamic loader's LD_DEBUG);
# - unpacked into a scratch root (dpkg-deb -x: the machine's installed packages stay as they
#   are), calendar-reader answers "status" and "events" on the sample store as the built one
#   does and, built plain, loads libc alone at start; globe-watch ends with status 0 when its
#   input closes, and unlock answers 2 with no system bus.
# Nothing is written outside WORK.
set -eu
cpack=$1 build=$2 source=$3 work=$4 kind=${5:-plain}
fail() {
  echo "FAIL: $*"
  exit 1
}
programs="calendar-reader globe-watch unlock"
action=share/polkit-1/actions/app.tremona.unlock.policy
rm -rf "$work"
mkdir -p "$work/loads"

echo "== cmake --install, prefix /opt/tremona"
DESTDIR=$work/destdir cmake --install "$build" --prefix /opt/tremona > "$work/install.log"
for program in $programs; do
  [ -x "$work/destdir/opt/tremona/libexec/tremona-helpers/$program" ] ||
    fail "cmake --install put no $program in <prefix>/libexec/tremona-helpers"
done
polkit_actions=$(pkg-config --variable=actiondir polkit-gobject-1)
[ -f "$work/destdir$polkit_actions/app.tremona.unlock.policy" ] ||
  fail "cmake --install put the polkit action outside polkit's folder $polkit_actions"

echo "== cpack"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/cpack" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
set -- "$work"/cpack/*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  fail "cpack made $# packages: $*"
fi
deb=$1
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

echo "== lintian"
command -v lintian > /dev/null || fail "no lintian (scripts/install-deps installs it)"
# lintian warns on standard error that it runs as root; its findings go to standard output.
lintian --fail-on error --tag-display-limit 0 "$deb" 2> "$work/lintian.err" ||
  { cat "$work/lintian.err"; fail "lintian finds errors in $deb"; }

echo "== unpacked into a scratch root"
root=$work/root
dpkg-deb -x "$deb" "$root"
helpers=$root/usr/libexec/tremona-helpers
for program in $programs; do
  [ -x "$helpers/$program" ] ||
    fail "the package holds no executable /usr/libexec/tremona-helpers/$program"
done
[ -f "$root/usr/$action" ] || fail "the package holds no /usr/$action"
cmp "$root/usr/$action" "$source/unlock/app.tremona.unlock.policy" ||
  fail "the packaged polkit action differs"

# run NAME PROGRAM...: runs PROGRAM with the dynamic loader noting what it loads, and why.
run() {
  name=$1
  shift
  LD_DEBUG=files LD_DEBUG_OUTPUT=$work/loads/$name "$@"
}

export XDG_DATA_HOME="$source/scripts/sample-data" TZ=Europe/Berlin
status='{"cmd":"status"}'
events='{"cmd":"events","start":"2026-03-02T00:00:00+01:00","end":"2026-03-09T00:00:00+01:00",'
events=$events'"calendarIds":["home","work-account/team"]}'
for request in "$status" "$events"; do
  answer=$(printf '%s' "$request" | run calendar-reader "$helpers/calendar-reader")
  built=$(printf '%s' "$request" | "$build/calendar/calendar-reader")
  echo "calendar-reader: $request -> $answer"
  case $answer in '{"ok":true,'*) ;; *) fail "calendar-reader did not answer ok" ;; esac
  [ "$answer" = "$built" ] ||
    fail "the installed calendar-reader answers otherwise than the built one: $built"
done
# "status" starts with the C library alone: every library loaded at start costs every request.
# A sanitizer build loads its runtimes and the shared C++ runtime they expect.
printf '%s' "$status" | run reader-status "$helpers/calendar-reader" > /dev/null
started=$(sed -n 's/.*file=\([^ ]*\) \[0\];  needed by .*/\1/p' "$work"/loads/reader-status* |
  sort -u | tr '\n' ' ')
echo "calendar-reader loads at start: $started"
[ "$kind" = sanitized ] || [ "$started" = "libc.so.6 " ] ||
  fail "calendar-reader loads $started at start, not libc alone"
case $answer in
  *'"title":"Team stand-up"'*) ;;
  *) fail "calendar-reader found no event of the sample store" ;;
esac

# The watcher ends as soon as its input closes; the bound only keeps a hang from blocking.
code=0
run globe-watch timeout 60 "$helpers/globe-watch" < /dev/null > "$work/globe-watch.out" || code=$?
echo "globe-watch, input closed: status $code"
[ "$code" -eq 0 ] || fail "globe-watch ended with status $code, not 0, when its input closed"

code=0
no_bus="unix:path=$work/no-system-bus"
run unlock env DBUS_SYSTEM_BUS_ADDRESS="$no_bus" "$helpers/unlock" < /dev/null || code=$?
echo "unlock, no system bus: status $code"
[ "$code" -eq 2 ] || fail "unlock answered $code, not 2, with no system bus"

echo "== Depends covers what the programs load"
depends=$(dpkg-deb --field "$deb" Depends)
multiarch=$(dpkg-architecture --query DEB_HOST_MULTIARCH)
echo "Depends: $depends"
# Only what the programs load or open themselves: the libraries' own needs are theirs to name.
loads=$(cat "$work"/loads/* |
  sed -n 's/.*file=\([^ ]*\) \[0\];  \(needed\|dynamically loaded\) by \([^ ]*\) .*/\1 \3/p' |
  awk -v helpers="$helpers/" 'index($2, helpers) == 1 { print $1 }' | sort -u)
[ -n "$loads" ] || fail "LD_DEBUG saw the programs load nothing"
for library in $loads; do
  # The package's own architecture only: libc6-i386 holds a libm.so.6 too.
  owner=$(dpkg-query -S "*/$multiarch/$library" 2>/dev/null | sed -n '1s/[:,].*//p')
  [ -n "$owner" ] || fail "no installed package holds $library"
  echo "$library: $owner"
  printf '%s\n' "$depends" | tr ',' '\n' | awk '{ print $1 }' | grep -qxF "$owner" ||
    fail "Depends does not name $owner, whose $library the programs load"
done
echo "The package installs, runs and names its dependencies."
