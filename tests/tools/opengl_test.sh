#!/usr/bin/env bash
# Runs a test program in a window of an X server of its own, drawn by Qt Quick's OpenGL renderer
# (Mesa's software rasteriser) instead of the software scene graph that the rest of the suite
# uses: the renderer that the application uses on a desktop. Skipped (77) without Xvfb.
#   opengl_test.sh <program> [arguments]
set -u
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/opengl.XXXXXX")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "the X server did not start"; exit 1; }
unset QT_QUICK_BACKEND QMLSCENE_DEVICE
export DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
"$@"
