#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get (which pulls in its
# dependencies) and starts the installed editor on a fresh demo workspace
# under Xvfb until its main window shows. Run as root or with sudo.
#   QV_PACKAGE_BUILD  build folder (default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
build="${QV_PACKAGE_BUILD:-build-package}"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
rm -f "$build"/qvedit_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/qvedit_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends

$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
for f in /usr/bin/QVEdit /usr/bin/qvedit-workspace /usr/bin/qvdemo \
         /usr/share/applications/qvedit.desktop /usr/share/icons/hicolor/scalable/apps/qvedit.svg; do
  if [ ! -e "$f" ]; then echo "FAIL: the package did not install $f" >&2; exit 1; fi
done

scratch=$(mktemp -d)
xvfb_pid=""
editor_pid=""
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

workspace="$scratch/menu"
qvdemo "$workspace" >/dev/null

# Xvfb picks a free display and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 150); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
display=$(tr -dc 0-9 <"$scratch/display")
[ -n "$display" ] || { echo "FAIL: Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
mkdir -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR="$scratch/runtime"
# Settings of its own and a neutral locale: the settings and language of the
# one who runs the check neither reach the editor (its title is looked for in
# Chinese below) nor take what it saves.
export XDG_CONFIG_HOME="$scratch/config" LC_ALL=C.UTF-8
unset LANGUAGE

qvedit-workspace "$workspace" >"$scratch/editor.log" 2>&1 &
editor_pid=$!
title="QV-58电子菜谱界面编辑工具"
for _ in $(seq 1 150); do
  if ! kill -0 "$editor_pid" 2>/dev/null; then
    echo "FAIL: the installed editor exited:" >&2
    cat "$scratch/editor.log" >&2
    exit 1
  fi
  if xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; then
    [ -x "$workspace/QVEdit" ] || { echo "FAIL: the launcher did not put QVEdit into the workspace" >&2; exit 1; }
    echo "ok: the installed qvedit-workspace shows the editor's main window on the demo workspace"
    exit 0
  fi
  sleep 0.2
done
echo "FAIL: no main window within 30 s" >&2
cat "$scratch/editor.log" >&2
exit 1
