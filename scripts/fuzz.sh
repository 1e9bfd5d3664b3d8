#!/usr/bin/env bash
# Builds every libFuzzer target in fuzz/ (clang from Debian, ASan and UBSan)
# and runs each for a bounded time on its seed corpus, all side by side.
#   scripts/fuzz.sh [seconds] [target ...]     (default 30 s, every target)
# Exits non-zero when a target finds a crash, a failed check, a leak or a
# hang; the log names the input, which is kept in build-fuzz/findings/.
# Inputs that reach new code are kept in build-fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true

if ! command -v clang++ >/dev/null || ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi

out=$PWD/build-fuzz
supp=$PWD/scripts/lsan.supp
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Only the folders the targets read with; the tests are not built here.
CC=clang CXX=clang++ cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF \
  -DQV_SUBDIRS="platform/desktop;records;catalogue;adfilm;preview;canvas/document;canvas" "${launcher[@]}" >/dev/null
cmake --build "$out" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" >/dev/null

if [ $# -gt 0 ]; then targets=("$@"); else mapfile -t targets <"$out/fuzz-targets.txt"; fi

mkdir -p "$out/findings" "$out/logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  cp -n fuzz/corpus/"$t"/* "$out/corpus/$t/" 2>/dev/null || true
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="$PWD/fuzz/$t.dict")
  (
    cd "$out/corpus"
    QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="suppressions=$supp" "$out/fuzz/$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$out/findings/$t-" "${dict[@]}" "$t" >"$out/logs/$t.log" 2>&1
  ) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    execs=$(grep -oP 'stat::number_of_executed_units: \K[0-9]+' "$out/logs/$t.log" || echo "?")
    cov=$(grep -oP '^#[0-9]+\s+DONE\s+cov: \K[0-9]+' "$out/logs/$t.log" || echo "?")
    echo "fuzz $t: ${seconds}s, $execs executions, coverage $cov, no findings"
  else
    failed=1
    echo "fuzz $t: FINDING (log $out/logs/$t.log)"
    grep -E '^== |ERROR: |SUMMARY: |runtime error|Test unit written to|Base64:' "$out/logs/$t.log" | head -20 | sed 's/^/  /'
  fi
done
exit $failed
