#!/usr/bin/env bash
# Runs one command under its own X server: Xvfb on a free display with the
# openbox window manager, both stopped when the command ends.
#   run-under-x.sh COMMAND [ARGS...]
set -u
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "run-under-x: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

xvfb_pid= wm_pid=
stop() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap stop EXIT
trap 'exit 130' INT TERM

# A display number nobody holds; Xvfb's own lock settles a race with another run.
display=
for n in $(seq 91 160); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then display=":$n"; break; fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$display" ] && break
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=
done
[ -n "$display" ] || { echo "run-under-x: no X display could be started" >&2; exit 1; }
export DISPLAY=$display

# The window manager is ready once it has claimed the root window.
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

export QT_QPA_PLATFORM=xcb
"$@"
