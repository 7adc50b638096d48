#!/usr/bin/env bash
# zarv-report at scale, in one run: on a log with 1 M cheat warnings and one with 1 M players
# against grep -c of the marker on the same file. Prints markdown table rows:
#   work | file | ours (median) | reference (median) | ratio | target | peak memory | target
# Usage: bench/compare_reports.sh
# Environment: ZARV_BUILD_DIR (default build-bench in the repository), ZARV_BENCH_DIR
# (default /tmp/zarv-bench), RUNS (default 5).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
data=${ZARV_BENCH_DIR:-/tmp/zarv-bench}
build=${ZARV_BUILD_DIR:-$repo/build-bench}
runs=${RUNS:-5}

for tool in hyperfine jq /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare_reports.sh needs $tool" >&2; exit 1; }
done
[ -f "$build/build.ninja" ] || cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target zarv-report >/dev/null
report=$build/cli/zarv-report

cheaters=$data/cheaters-1m.log players=$data/players-1m.log
ZARV_BENCH_DIR=$data "$here/gen_cheaters_1m.sh" >/dev/null
ZARV_BENCH_DIR=$data "$here/gen_players_1m.sh" >/dev/null

fmt_s() { awk -v s="$1" 'BEGIN { if (s < 1) printf "%.0f ms", s * 1000; else printf "%.2f s", s }'; }

# row WORK FILE OURS REFERENCE RATIO_TARGET (peak memory target: 0.12x FILE + 64 MB)
# Medians of OURS and REFERENCE from one hyperfine invocation (output through a pipe: with
# /dev/null as output, grep -c stops at the first match), then OURS once under /usr/bin/time.
row() {
  local work=$1 file=$2 ours=$3 ref=$4 target=$5
  local json times
  json=$(mktemp)
  hyperfine --warmup 1 --runs "$runs" --style none --output=pipe --export-json "$json" "$ours" "$ref" >/dev/null 2>&1 \
    || { echo "hyperfine failed on: $ours / $ref" >&2; rm -f "$json"; return 1; }
  times=$(jq -r '[.results[0].median, .results[1].median] | @tsv' "$json")
  rm -f "$json"
  local t_ours=${times%%$'\t'*} t_ref=${times##*$'\t'}
  local ratio peak_kb
  ratio=$(awk -v a="$t_ours" -v b="$t_ref" 'BEGIN { printf "%.2f", a / b }')
  local mem_out
  mem_out=$(mktemp)
  /usr/bin/time -o "$mem_out" -f '%M' bash -c "$ours" >/dev/null 2>&1 || true
  peak_kb=$(tail -1 "$mem_out")
  rm -f "$mem_out"
  local ok mem mem_ok bytes
  ok=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t ? "<= " t "x ok" : "<= " t "x MISSED") }')
  bytes=$(stat -c %s "$file")
  mem=$(awk -v k="$peak_kb" -v b="$bytes" 'BEGIN { printf "%.0f MB (file %.0f MB)", k / 1024, b / 1048576 }')
  mem_ok=$(awk -v k="$peak_kb" -v b="$bytes" \
    'BEGIN { t = 0.12 * b + 64 * 1048576; printf "<= %.0f MB %s", t / 1048576, (k * 1024 <= t ? "ok" : "MISSED") }')
  printf '| %s | %s | %s | %s | %sx | %s | %s | %s |\n' "$work" "$(basename "$file")" "$(fmt_s "$t_ours")" "$(fmt_s "$t_ref")" \
    "$ratio" "$ok" "$mem" "$mem_ok"
}

echo "| work | file | ours | reference | ratio | target | peak memory | target (0.12x file + 64 MB) |"
echo "|---|---|---|---|---|---|---|---|"
row "cheater report vs grep -c" "$cheaters" "$report cheaters $cheaters" "grep -c 'CLIENT CHEAT WARNING' $cheaters" 4
row "player report vs grep -c" "$players" "$report players $players" "grep -c 'Spawning ZARV' $players" 4
