#!/usr/bin/env bash
# Requests into a folder of many files: an exact hit, a hit in other letter
# case and a miss, one response per connection, against qvserve.
#
#   bench/preview/large_folder.sh            # 20,000 files, 16 connections, 5 s per run
#   BENCH_FILES=50000 BENCH_CONNECTIONS=64 bench/preview/large_folder.sh
#
# The case-insensitive search and the 404 look the name up in the folder's
# cached listing, so both should stay within 2x of an exact hit whatever the
# folder's size. Prints requests/s, p99 and the ratios to the exact hit; exits
# non-zero when a ratio falls below 0.5.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)

seconds=${BENCH_SECONDS:-5}
files=${BENCH_FILES:-20000}
c=${BENCH_CONNECTIONS:-16}
port=${QV_PORT:-18062}
command -v wrk >/dev/null || { echo "wrk is needed (apt-get install wrk)" >&2; exit 1; }

. bench/preview/build_qvserve.sh

work=$(mktemp -d /tmp/qv-bench-folder.XXXXXX)
qv_pid=
cleanup() {
  [ -n "$qv_pid" ] && kill "$qv_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/ws/TP"
(cd "$work/ws/TP" && seq -f '%05g.jpg' 1 "$files" | xargs touch)
head -c 20480 /dev/urandom >"$work/ws/TP/Target.jpg"
echo menu >"$work/ws/index.html"

ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
"$QVSERVE" "$work/ws" "$port" --bind 127.0.0.1 --limit 4096 --per-address 0 >/dev/null &
qv_pid=$!
for _ in $(seq 100); do curl -fsS -o /dev/null "http://127.0.0.1:$port/index.html" && break; sleep 0.1; done

# run URL -> "rps p99_ms non2xx_or_errors"
run() {
  local out t=$(( c < 8 ? c : 8 ))
  out=$(wrk -t"$t" -c"$c" -d"${seconds}s" --latency -H 'Connection: close' "http://127.0.0.1:$port$1" 2>&1)
  awk '/^Requests\/sec:/ {r=$2}
       $1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v*=1000}; p=v}
       /Socket errors/ {gsub(",",""); e=$4+$6+$8+$10}
       END {printf "%s %.2f %d\n", r, p, e}' <<<"$out"
}

echo "$files files in TP, $c connections, ${seconds}s per run (A B: each case twice, means shown)"
printf '%-28s %10s %9s %7s %6s\n' case "req/s" p99 errors ratio
run /TP/Target.jpg >/dev/null  # warm-up
declare -A rps p99 err
for name in exact other_case miss; do
  case $name in
    exact) url=/TP/Target.jpg ;;
    other_case) url=/tp/TARGET.JPG ;;
    miss) url=/TP/absent.jpg ;;
  esac
  read -r a pa ea <<<"$(run "$url")"
  read -r b pb eb <<<"$(run "$url")"
  rps[$name]=$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.0f", (a + b) / 2}')
  p99[$name]=$(awk -v a="$pa" -v b="$pb" 'BEGIN {printf "%.2f", (a + b) / 2}')
  err[$name]=$((ea + eb))
done
status=0
for name in exact other_case miss; do
  ratio=$(awk -v a="${rps[$name]}" -v b="${rps[exact]}" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
  printf '%-28s %10s %7sms %7s %5sx\n' "$name" "${rps[$name]}" "${p99[$name]}" "${err[$name]}" "$ratio"
  awk -v r="$ratio" 'BEGIN {exit !(r < 0.5)}' && status=1
done
exit $status
