#!/usr/bin/env bash
# Runs one command on a desktop of its own: an Xvfb server on a display
# number the server picks itself (so parallel runs never collide), the
# openbox window manager and a session D-Bus (for the accessibility bridge).
# Everything started here is ended by its process id afterwards.
#
# usage: with_display.sh <command> [arguments...]
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/quillory-display.XXXXXX")
started=()
finish() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap finish EXIT

wait_for() {  # wait_for <seconds> <test command...>
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    if ((SECONDS >= deadline)); then echo "with_display.sh: timed out: $*" >&2; return 1; fi
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
started+=($!)
wait_for 30 test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY

# Nothing of the tests lands in the user's own folders.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
# WebKit's processes may outlive a program that ended at once; they must not
# write into this folder after it is gone.
export MESA_SHADER_CACHE_DISABLE=true

dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
started+=($!)
wait_for 30 test -s "$work/bus"
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
started+=($!)
wait_for 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'

# A test stuck in a nested dialog loop ends here, and everything above is
# still cleaned up.
status=0
timeout --kill-after=10 600 "$@" || status=$?
exit "$status"
