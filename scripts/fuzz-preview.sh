#!/usr/bin/env bash
# Fuzzes the preview server's request path decoding and mapping with
# libFuzzer (clang from Debian) for a bounded time.
#   scripts/fuzz-preview.sh [seconds]     (default 60)
# Exits non-zero when the fuzzer finds a crash, a failed check or a leak; the
# input that caused it is left in build-fuzz-preview/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

if ! command -v clang++ >/dev/null || ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi

out=build-fuzz-preview
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  preview/fuzz/request_path_fuzz.cpp preview/request_path.cpp platform/gbk.cpp -o "$out/request_path_fuzz"

# A few seeds shaped like real requests.
printf '/' >"$out/corpus/root"
printf '/TXT/%%E5%%A5%%97%%E9%%A4%%90%%E8%%A1%%A8%%20.txt' >"$out/corpus/alias"
printf '/TP/..%%2F..%%5Cx%%00.png' >"$out/corpus/escape"
printf '/TXT/推荐菜内容表.txt' >"$out/corpus/raw"

cd "$out"
./request_path_fuzz -max_total_time="$seconds" -max_len=512 -timeout=5 -print_final_stats=1 corpus 2>&1 | tail -15
