#!/usr/bin/env bash
# Preview server against nginx on loopback, one response per connection.
#
#   bench/preview/run.sh            # whole table, 5 s per run
#   BENCH_SECONDS=10 bench/preview/run.sh
#   BENCH_SIZES="20k" BENCH_CONNECTIONS="256" bench/preview/run.sh
#   BENCH_ROUNDS=5 bench/preview/run.sh   # five A B alternations per point (3 by default)
#   QVSERVE_ARGS="--inline 1048576" bench/preview/run.sh   # further qvserve options
#
# Installs nginx and wrk from Debian when missing, builds qvserve (Release),
# generates a workspace (a 20 KB index.html, a 100 KB record file, a 1 MB
# picture) and serves it with both: nginx with sendfile on, keep-alive off and
# one worker per core. Every point is measured in rounds of A B with
# `wrk -H 'Connection: close'`, at most 8 client threads and never more
# threads than connections; the table gives the medians. Then 2,000 idle connections are held open while a
# 64-connection load runs, compared with the same load without them.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)

seconds=${BENCH_SECONDS:-5}
rounds=${BENCH_ROUNDS:-3}
sizes=${BENCH_SIZES:-"20k 100k 1m"}
connections=${BENCH_CONNECTIONS:-"1 16 64 256"}
idle_count=${BENCH_IDLE:-2000}
qv_port=${QV_PORT:-18061}
nginx_port=${NGINX_PORT:-18080}

need=()
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx)
command -v wrk >/dev/null || need+=(wrk)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

. bench/preview/build_qvserve.sh

work=$(mktemp -d /tmp/qv-bench-preview.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ws=$work/ws
mkdir -p "$ws/TXT" "$ws/TP" "$work/nginx"
text_file() {  # text_file SIZE PATH: printable lines of exactly SIZE bytes
  head -c "$1" /dev/urandom | base64 -w 60 >"$2"
  truncate -s "$1" "$2"
}
text_file 20480 "$ws/index.html"
text_file 102400 "$ws/TXT/layout.txt"
head -c 1048576 /dev/urandom >"$ws/TP/10001.jpg"
chmod -R a+rX "$work"  # nginx's workers may run as another user
declare -A url_of=([20k]=/index.html [100k]=/TXT/layout.txt [1m]=/TP/10001.jpg)

cores=$(nproc)
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes $cores;
worker_rlimit_nofile 20000;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log crit;
events { worker_connections 8192; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 0;
  default_type text/html;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port backlog=4096;
    root $ws;
  }
}
EOF
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

# BENCH_SERVER_CPUS / BENCH_CLIENT_CPUS (taskset lists such as 0-6 and 7-13)
# pin both servers and wrk to separate cores.
server_pin=(); client_pin=()
[ -n "${BENCH_SERVER_CPUS:-}" ] && server_pin=(taskset -c "$BENCH_SERVER_CPUS")
[ -n "${BENCH_CLIENT_CPUS:-}" ] && client_pin=(taskset -c "$BENCH_CLIENT_CPUS")

"${server_pin[@]}" "$NGINX" -c "$work/nginx/nginx.conf" -p "$work/nginx" &
pids+=($!)
# Generous limits for the throughput table: the load comes from one address.
read -ra qv_args <<<"${QVSERVE_ARGS:-}"
"${server_pin[@]}" "$QVSERVE" "$ws" "$qv_port" --bind 127.0.0.1 --limit 4096 --per-address 0 "${qv_args[@]}" >/dev/null &
qv_pid=$!
pids+=($qv_pid)

wait_port() {
  for _ in $(seq 100); do
    curl -fsS -o /dev/null "http://127.0.0.1:$1/index.html" && return 0
    sleep 0.1
  done
  echo "server on port $1 did not come up" >&2
  exit 1
}
wait_port "$nginx_port"
wait_port "$qv_port"
# Both serve the same bytes.
cmp <(curl -fsS "http://127.0.0.1:$qv_port/TP/10001.jpg") "$ws/TP/10001.jpg"
cmp <(curl -fsS "http://127.0.0.1:$nginx_port/TP/10001.jpg") "$ws/TP/10001.jpg"

# CPU time (clock ticks) used so far by the server on PORT: every thread of
# qvserve, or nginx's master and workers.
server_ticks() {
  local pids
  if [ "$1" = "$nginx_port" ]; then
    pids="$(cat "$work/nginx/nginx.pid") $(pgrep -P "$(cat "$work/nginx/nginx.pid")" | tr '\n' ' ')"
  else
    pids=$qv_pid
  fi
  cat $(for p in $pids; do echo /proc/"$p"/task/*/stat; done) 2>/dev/null | awk '{t += $14 + $15} END {print t + 0}'
}

# run_wrk PORT URL CONNECTIONS -> "rps p99_ms errors cpu_us_per_request"
run_wrk() {
  local port=$1 url=$2 c=$3 t
  t=$(( c < 8 ? c : 8 ))
  local out before after
  before=$(server_ticks "$port")
  out=$("${client_pin[@]}" wrk -t"$t" -c"$c" -d"${seconds}s" --latency -H 'Connection: close' "http://127.0.0.1:$port$url" 2>&1)
  after=$(server_ticks "$port")
  local rps p99 errors cpu
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  cpu=$(awk -v r="$(awk '/requests in/ {print $1}' <<<"$out")" -v d=$((after - before)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN {printf "%.0f", (r > 0 ? d / hz * 1e6 / r : 0)}')
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v*=1000}; printf "%.2f", v}' <<<"$out")
  errors=$(awk '/Socket errors/ {gsub(",",""); n=$4+$6+$8+$10} /Non-2xx/ {n+=$5} END {print n+0}' <<<"$out")
  echo "${rps:-0} ${p99:-0} ${errors:-0} ${cpu:-0}"
}

mean() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.0f", (a + b) / 2}'; }
# median V1 V2 ... : the middle value (the mean of the two middle ones for an even count)
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "cores: $cores, wrk threads: min(8, connections), ${seconds}s per run, $rounds rounds of A B (qvserve, nginx); medians"
echo "cpu: server CPU time per request in microseconds (all threads/processes), less sensitive to other load"
printf '%-6s %5s | %10s %10s %6s | %9s %9s | %7s %7s | %s\n' file conns "qv req/s" "nginx r/s" ratio "qv p99" "ngx p99" \
  "qv cpu" "ngx cpu" "errors qv/nginx"
for size in $sizes; do
  url=${url_of[$size]}
  for c in $connections; do
    qr=(); qp=(); qc=(); nr=(); np=(); nc=(); qe=0; ne=0
    for _ in $(seq "$rounds"); do
      read -r r p e u <<<"$(run_wrk "$qv_port" "$url" "$c")"
      qr+=("$r"); qp+=("$p"); qc+=("$u"); qe=$((qe + e))
      read -r r p e u <<<"$(run_wrk "$nginx_port" "$url" "$c")"
      nr+=("$r"); np+=("$p"); nc+=("$u"); ne=$((ne + e))
    done
    q=$(median "${qr[@]}"); n=$(median "${nr[@]}")
    ratio=$(awk -v q="$q" -v n="$n" 'BEGIN {printf "%.2f", (n > 0 ? q / n : 0)}')
    printf '%-6s %5s | %10.0f %10.0f %5sx | %7sms %7sms | %5.0fus %5.0fus | %s/%s\n' "$size" "$c" "$q" "$n" "$ratio" \
      "$(median "${qp[@]}")" "$(median "${np[@]}")" "$(median "${qc[@]}")" "$(median "${nc[@]}")" "$qe" "$ne"
  done
done

# idle_run PORT LABEL [SOURCE] : the 64-connection load on 20 KB without and with idle clients.
idle_run() {
  local port=$1 label=$2 source=${3:-}
  local base with ipid
  read -r base _ _ _ <<<"$(run_wrk "$port" /index.html 64)"
  python3 "$repo/bench/preview/idle_clients.py" "$port" "$idle_count" $source >"$work/idle.log" 2>&1 &
  ipid=$!
  for _ in $(seq 300); do grep -q 'connections open' "$work/idle.log" && break; sleep 0.1; done
  read -r with wp99 werr _ <<<"$(run_wrk "$port" /index.html 64)"
  kill "$ipid"; wait "$ipid" 2>/dev/null || true
  local ratio
  ratio=$(awk -v a="$with" -v b="$base" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
  printf '%-44s | %8.0f -> %8.0f req/s (%sx), p99 %sms, errors %s; %s\n' "$label" "$base" "$with" "$ratio" "$wp99" "$werr" \
    "$(tr '\n' ' ' <"$work/idle.log")"
}

echo
echo "$idle_count idle connections held open (reconnected when dropped) during a 64-connection load on 20 KB:"
idle_run "$qv_port" "qvserve, limit 4096, no per-address limit"
idle_run "$nginx_port" "nginx"
# The editor's own limits, the idle clients coming from another address.
kill "$qv_pid"; wait "$qv_pid" 2>/dev/null || true
"${server_pin[@]}" "$QVSERVE" "$ws" "$qv_port" --bind 127.0.0.1 "${qv_args[@]}" >/dev/null &
qv_pid=$!
pids+=($qv_pid)
wait_port "$qv_port"
idle_run "$qv_port" "qvserve, editor limits, idle from 127.0.0.2" 127.0.0.2
