# Sourced by the preview benchmarks from the repository's top folder (with
# $repo set): builds qvserve (Release, the preview folder only) in
# build-bench-preview and sets QVSERVE to it; a failed build shows its log
# and ends the benchmark.
build=$repo/build-bench-preview
mkdir -p "$build"
if ! { cmake -S "$repo" -B "$build" -DQV_SUBDIRS=preview -DQV_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j8 --target qvserve; } >"$build/qvserve-build.log" 2>&1; then
  cat "$build/qvserve-build.log" >&2
  exit 1
fi
QVSERVE=$build/preview/qvserve
