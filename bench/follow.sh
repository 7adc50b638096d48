#!/usr/bin/env bash
# Follows a growing log in the viewer (bench_follow, offscreen) and prints one markdown table:
#   work | figure | target
# the viewer's CPU on a quiet log and while another process appends 1 MB/s (without and with
# the live Players and Cheaters windows, cascaded over the viewer and tiled beside it), and the
# time from a write to the frame that shows it.
# Usage: bench/follow.sh        Environment: SIZE (as for gen_logs.sh, default 100M; 1G for the
# real figure), ZARV_BUILD_DIR (default build-bench in the repository), ZARV_BENCH_DIR (default
# /tmp/zarv-bench), RATE (bytes per second, default 1M), SECONDS_QUIET (10), SECONDS_RATE (30),
# WRITES (100).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
size=${SIZE:-100M}
data=${ZARV_BENCH_DIR:-/tmp/zarv-bench}
build=${ZARV_BUILD_DIR:-$repo/build-bench}
rate=$(numfmt --from=iec "${RATE:-1M}")
quiet_s=${SECONDS_QUIET:-10}
rate_s=${SECONDS_RATE:-30}
writes=${WRITES:-100}

ZARV_BENCH_DIR=$data "$here/gen_logs.sh" "$size" >/dev/null
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZARV_BUILD_BENCH=ON -DZARV_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target bench_follow >/dev/null
bench="$build/bench/bench_follow"

# The runs append to the log: they work on a copy, made once for all of them.
log="$data/follow-$size.log"
cp "$data/crlf-$size.log" "$log"
out=$(mktemp)
trap 'rm -f "$log" "$out"' EXIT

# run ARGS...: one bench_follow run on the copy; its "name value" lines go to $out.
run() {
  "$bench" "$log" "$@" >"$out" || { echo "bench_follow $* failed" >&2; exit 1; }
}
val() { awk -v k="$1" '$1 == k { print $2 }' "$out"; }

# cpu_row WORK TARGET_PERCENT
cpu_row() {
  local pct lines ok
  pct=$(val cpu_percent)
  lines=$( [ "$(val lines_match)" = yes ] && echo "all $(val lines_file) lines shown" \
    || echo "view $(val lines_view) lines, file $(val lines_file): MISMATCH")
  ok=$(awk -v p="$pct" -v t="$2" 'BEGIN { print (p < t ? "ok" : "MISSED") }')
  printf '| %s | %s%% of one core (%s s, %s appended lines, %s; open %s ms) | < %s%% %s |\n' \
    "$1" "$pct" "$(val wall_s)" "$(val appended_lines)" "$lines" "$(val open_ms)" "$2" "$ok"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "| work | figure | target |"
echo "|---|---|---|"
run --cpu "$quiet_s" --rate 0
cpu_row "quiet log, ${quiet_s} s" 0.5
run --cpu "$rate_s" --rate "$rate"
cpu_row "$(numfmt --to=iec "$rate")B/s for ${rate_s} s" 5
run --cpu "$rate_s" --rate "$rate" --reports
cpu_row "$(numfmt --to=iec "$rate")B/s for ${rate_s} s, Players + Cheaters windows open" 5
run --cpu "$rate_s" --rate "$rate" --reports --tile
cpu_row "$(numfmt --to=iec "$rate")B/s for ${rate_s} s, the same windows tiled (none covered)" 5
run --latency "$writes"
ok=$(awk -v m="$(val latency_max_ms)" -v x="$(val latency_missed)" -v n="$(val latency_not_in_view)" \
  'BEGIN { print (m >= 0 && m < 250 && x == 0 && n == 0 ? "ok" : "MISSED") }')
printf '| write of one line to the frame that shows it, %s writes | min %s ms, median %s ms, p90 %s ms, max %s ms (missed %s, not in view %s) | < 250 ms %s |\n' \
  "$writes" "$(val latency_min_ms)" "$(val latency_median_ms)" "$(val latency_p90_ms)" "$(val latency_max_ms)" \
  "$(val latency_missed)" "$(val latency_not_in_view)" "$ok"
echo
echo "log: crlf-$size.log copy ($(stat -c %s "$data/crlf-$size.log") bytes at the start); $(nproc) cores;" \
  "load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
