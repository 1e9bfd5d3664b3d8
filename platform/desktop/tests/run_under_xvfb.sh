#!/bin/sh
# Runs a command on a private X server: Xvfb on a free display (chosen by
# Xvfb itself), 1280x1024, with a private runtime folder. Exit code 77 (a
# skipped test) when Xvfb is not installed.
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed; skipping" >&2
  exit 77
fi
tmp=$(mktemp -d) || exit 1
chmod 700 "$tmp"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT INT TERM
i=0
while ! grep -q '^[0-9][0-9]*$' "$tmp/display" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 200 ] || ! kill -0 $xvfb 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=:$(cat "$tmp/display")
XDG_RUNTIME_DIR="$tmp/runtime"
QT_QPA_PLATFORM=xcb
export DISPLAY XDG_RUNTIME_DIR QT_QPA_PLATFORM
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$@"
