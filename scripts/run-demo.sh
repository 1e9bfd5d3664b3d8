#!/usr/bin/env bash
# Sets up the machine, builds the editor, makes the demo workspace (once) and
# starts the editor in it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target QVEdit qvdemo
demo="${QV_DEMO_DIR:-$HOME/QV-58-demo}"
build/demo/qvdemo "$demo"
cp build/app/QVEdit "$demo/QVEdit"
exec "$demo/QVEdit"
