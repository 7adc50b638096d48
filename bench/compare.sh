#!/usr/bin/env bash
# Times our programs against the machine's own tools on the same generated logs, in one
# run, and prints one markdown table row per piece of work:
#   work | file | ours (median) | reference (median) | ratio | target | peak memory / file size | target
# Usage: bench/compare.sh [SIZE]     SIZE as for gen_logs.sh, default 1G
# Environment: ZARV_BUILD_DIR (default build-bench in the repository), ZARV_BENCH_DIR
# (default /tmp/zarv-bench), RUNS (default 5), ONLY (an extended regular expression: only the
# rows whose work matches it). Two warm-up runs first: the first touch of fresh
# huge-page memory after another big program costs seconds on these virtual machines.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
size=${1:-1G}
data=${ZARV_BENCH_DIR:-/tmp/zarv-bench}
build=${ZARV_BUILD_DIR:-$repo/build-bench}
runs=${RUNS:-5}

for tool in hyperfine jq rg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh needs $tool" >&2; exit 1; }
done

ZARV_BENCH_DIR=$data "$here/gen_logs.sh" "$size" >/dev/null
if [ ! -x "$build/bench/zarv-load" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZARV_BUILD_BENCH=ON -DZARV_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target zarv-load bench_open zarv-report zarv-find zarv-grep zarv-list ${BENCH_TARGETS:-} >/dev/null
load="$build/bench/zarv-load"

fmt_s() { awk -v s="$1" 'BEGIN { if (s < 1) printf "%.0f ms", s * 1000; else printf "%.2f s", s }'; }

# peak_of COMMAND: the peak resident memory of one run, in KB.
peak_of() {
  local out
  out=$(mktemp)
  /usr/bin/time -o "$out" -f '%M' bash -c "$1" >/dev/null 2>&1
  tail -1 "$out"
  rm -f "$out"
}

# wanted WORK: whether ONLY (if set) asks for the row.
wanted() { [ -z "${ONLY:-}" ] || [[ $1 =~ $ONLY ]]; }

# print_row WORK FILE SECONDS_OURS SECONDS_REF PEAK_KB [RATIO_TARGET] [MEMORY_TARGET]
print_row() {
  local work=$1 file=$2 t_ours=$3 t_ref=$4 peak_kb=$5 ratio_target=${6:-} mem_target=${7:-}
  local ratio bytes mem ok_t="" ok_m=""
  ratio=$(awk -v a="$t_ours" -v b="$t_ref" 'BEGIN { printf "%.2f", a / b }')
  bytes=$(stat -c %s "$file")
  mem=$(awk -v k="$peak_kb" -v b="$bytes" 'BEGIN { printf "%.0f MB / %.0f MB = %.2fx", k / 1024, b / 1048576, k * 1024 / b }')
  [ -n "$ratio_target" ] && ok_t=$(awk -v r="$ratio" -v t="$ratio_target" 'BEGIN { print (r <= t ? "<= " t "x ok" : "<= " t "x MISSED") }')
  [ -n "$mem_target" ] && ok_m=$(awk -v k="$peak_kb" -v b="$bytes" -v t="$mem_target" \
    'BEGIN { print (k * 1024 / b <= t ? "<= " t "x ok" : "<= " t "x MISSED") }')
  printf '| %s | %s | %s | %s | %sx | %s | %s | %s |\n' "$work" "$(basename "$file")" \
    "$(fmt_s "$t_ours")" "$(fmt_s "$t_ref")" "$ratio" "$ok_t" "$mem" "$ok_m"
}

# row WORK FILE OURS REFERENCE [RATIO_TARGET] [MEMORY_TARGET]
# Times OURS and REFERENCE with hyperfine in one invocation (medians), and OURS once more
# under /usr/bin/time for its peak resident memory against the size of FILE.
row() {
  wanted "$1" || return 0
  local work=$1 file=$2 ours=$3 ref=$4 ratio_target=${5:-} mem_target=${6:-}
  local json
  json=$(mktemp)
  hyperfine --warmup 2 --runs "$runs" --style none --output=pipe --export-json "$json" "$ours" "$ref" >/dev/null 2>&1 \
    || { echo "hyperfine failed on: $ours / $ref" >&2; return 1; }
  local t_ours t_ref
  t_ours=$(jq '.results[0].median' "$json")
  t_ref=$(jq '.results[1].median' "$json")
  rm -f "$json"
  print_row "$work" "$file" "$t_ours" "$t_ref" "$(peak_of "$ours")" "$ratio_target" "$mem_target"
}

# row_timed WORK FILE COMMAND REFERENCE [RATIO_TARGET] [MEMORY_TARGET]
# For work on a log the viewer has open: ours is the time COMMAND -t reports after indexing
# ("search N s", median of RUNS), against the whole REFERENCE process; peak memory is that of
# the whole COMMAND, index included.
row_timed() {
  wanted "$1" || return 0
  local work=$1 file=$2 ours=$3 ref=$4 ratio_target=${5:-} mem_target=${6:-}
  local json t_ours t_ref
  json=$(mktemp)
  hyperfine --warmup 2 --runs "$runs" --style none --output=pipe --export-json "$json" "$ref" >/dev/null 2>&1 \
    || { echo "hyperfine failed on: $ref" >&2; return 1; }
  t_ref=$(jq '.results[0].median' "$json")
  rm -f "$json"
  t_ours=$(for _ in $(seq 1 "$runs"); do
             eval "$ours -t" 2>&1 >/dev/null | sed -n 's/.*search \([0-9.]*\) s.*/\1/p'
           done | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
  print_row "$work" "$file" "$t_ours" "$t_ref" "$(peak_of "$ours")" "$ratio_target" "$mem_target"
}

# row_search WORK FILE FIND_ARGS REFERENCE [RATIO_TARGET] [MEMORY_TARGET]: Find, from the text's start.
row_search() { row_timed "$1" "$2" "$find_ $2 $3 --lines" "$4" "${5:-}" "${6:-}"; }

echo "| work | file | ours | reference | ratio | target | peak memory / file | target |"
echo "|---|---|---|---|---|---|---|---|"
crlf="$data/crlf-$size.log" lf="$data/lf-$size.log" u16="$data/utf16-$size.log"

row "load vs wc -l" "$crlf" "$load $crlf" "wc -l $crlf" 1.5 0.12
row "load vs wc -l" "$lf" "$load $lf" "wc -l $lf" 1.5 0.12
row "load vs wc -l" "$u16" "$load $u16" "wc -l $u16" 1.5 0.12

# Opening in the viewer: the real open sequence in a headless main frame, until the first
# screen of text is painted.
open_=$build/bench/bench_open
row "open to first paint vs wc -l" "$crlf" "QT_QPA_PLATFORM=offscreen $open_ $crlf" "wc -l $crlf" 1.5 0.12
row "open to first paint vs wc -l" "$lf" "QT_QPA_PLATFORM=offscreen $open_ $lf" "wc -l $lf" 1.5 0.12
row "open to first paint vs wc -l" "$u16" "QT_QPA_PLATFORM=offscreen $open_ $u16" "wc -l $u16" 1.5 0.12

# The reports on a log with 10,000 players (grep's output must go through a pipe: with
# /dev/null as output, grep -c stops at the first match).
players=$data/players-$size.log
[ -f "$players" ] || "$here/gen_players.sh" "$players" >/dev/null
report=$build/cli/zarv-report
row "player report vs grep -c" "$players" "$report players $players" "grep -c 'Spawning ZARV' $players" 2 0.12
row "cheater report vs grep -c" "$players" "$report cheaters $players" "grep -c 'Spawning ZARV' $players" 1.5 0.12

# Find: a text that occurs only on the last line.
findlog=$data/find-$size.log
if [ ! -f "$findlog" ] && wanted "find, "; then
  cp "$crlf" "$findlog"
  printf '23:59:59 server closed by admin\r\n' >> "$findlog"
fi
find_=$build/bench/zarv-find
row_search "find, match case vs grep -F -m1" "$findlog" "'closed by admin'" "grep -F -m1 'closed by admin' $findlog" 1.0 0.12
row_search "find, any case vs grep -F -i -m1" "$findlog" "'CLOSED BY ADMIN' -i" "grep -F -i -m1 'CLOSED BY ADMIN' $findlog" 0.5 0.12
row_search "find, whole word vs grep -F -w -m1" "$findlog" "admin -w" "grep -F -w -m1 admin $findlog" 0.6 0.12

# Matching lines: every line of the players log that matches (one line in five holds the word;
# grep's count goes through a pipe, as above). The exclude row sets ours with an exclude pattern
# against ours without it.
grep_=$build/bench/zarv-grep
regex='Player #[0-9]+ [A-Za-z_0-9]+ connected'
row_timed "matching lines, a word, match case vs grep -c -F" "$players" "$grep_ $players heartbeat" \
  "grep -c -F heartbeat $players | cat" 1.0 0.12
row_timed "matching lines, any case vs grep -c -F -i" "$players" "$grep_ $players HEARTBEAT -i" \
  "grep -c -F -i HEARTBEAT $players | cat" 0.5 0.12
row_timed "matching lines, regular expression vs grep -c -E" "$players" "$grep_ $players '$regex' -E" \
  "grep -c -E '$regex' $players | cat" 1.5 0.12
wanted "matching lines with an exclude" && {
t_with=$(for _ in $(seq 1 "$runs"); do "$grep_" "$players" heartbeat -x weapon -t 2>&1 >/dev/null | sed -n 's/.*search \([0-9.]*\) s.*/\1/p'; done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
t_without=$(for _ in $(seq 1 "$runs"); do "$grep_" "$players" heartbeat -t 2>&1 >/dev/null | sed -n 's/.*search \([0-9.]*\) s.*/\1/p'; done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
print_row "matching lines with an exclude vs the same without" "$players" "$t_with" "$t_without" \
  "$(peak_of "$grep_ $players heartbeat -x weapon")" 1.3 0.12
}

# The same search against ripgrep's count of one file (ours on both cores, the log already
# open): dense, "heartbeat" on one chatter line in six (about 2 M lines); sparse, the 10,000
# spawn lines.
row_timed "matching lines, dense, a word vs rg -c -F" "$players" "$grep_ $players heartbeat" \
  "rg -c -F heartbeat $players" 0.7 0.12
row_timed "matching lines, dense, any case vs rg -c -F -i" "$players" "$grep_ $players HEARTBEAT -i" \
  "rg -c -F -i HEARTBEAT $players" 0.7 0.12
row_timed "matching lines, dense, an expression vs rg -c" "$players" "$grep_ $players 'heart[a-z]+ on' -E" \
  "rg -c 'heart[a-z]+ on' $players" 0.7 0.12
row_timed "matching lines, sparse, a word vs rg -c -F" "$players" "$grep_ $players Spawning" \
  "rg -c -F Spawning $players" 0.7 0.12
row_timed "matching lines, sparse, any case vs rg -c -F -i" "$players" "$grep_ $players SPAWNING -i" \
  "rg -c -F -i SPAWNING $players" 0.7 0.12
row_timed "matching lines, sparse, an expression vs rg -c" "$players" "$grep_ $players 'Spawning ZARV [0-9.]+ client' -E" \
  "rg -c 'Spawning ZARV [0-9.]+ client' $players" 0.7 0.12

# A log bigger than the memory the process may have: 4 GB under a 1.5 GiB address-space
# limit, opened, searched to its end and reported on (each must succeed).
big=$data/big-4G.log
if [ ! -f "$big" ] && wanted "1.5 GiB address-space limit"; then
  cat "$crlf" "$crlf" "$crlf" "$crlf" > "$big"
  printf '23:59:59 server closed by admin\r\n' >> "$big"
fi
limited_row() { # WORK COMMAND
  wanted "$1, 1.5 GiB address-space limit" || return 0
  local out secs kb
  out=$(mktemp)
  if /usr/bin/time -o "$out" -f '%e %M' bash -c "ulimit -v 1572864; $2" >/dev/null 2>&1; then
    read -r secs kb < <(tail -1 "$out")
    printf '| %s, 1.5 GiB address-space limit | %s | %s |  |  | works | %s |  |\n' "$1" "$(basename "$big")" \
      "$(fmt_s "$secs")" "$(awk -v k="$kb" -v b="$(stat -c %s "$big")" 'BEGIN { printf "%.0f MB / %.0f MB = %.2fx", k / 1024, b / 1048576, k * 1024 / b }')"
  else
    printf '| %s, 1.5 GiB address-space limit | %s | failed |  |  | works MISSED |  |  |\n' "$1" "$(basename "$big")"
  fi
  rm -f "$out"
}
limited_row "load" "$load $big"
limited_row "load and find at the end" "$find_ $big 'closed by admin' --lines"
limited_row "player report" "$report players $big"
limited_row "cheater report" "$report cheaters $big"

# Cold: the medians of three runs of ours and three of wc -l, taking turns, each with the
# page cache dropped before it (root only).
if [ "$(id -u)" = 0 ] && wanted "cold page cache"; then
  cold() {
    sync
    echo 3 > /proc/sys/vm/drop_caches
    /usr/bin/time -o /tmp/zarv-cold.time -f '%e' bash -c "$1" >/dev/null 2>&1
    tail -1 /tmp/zarv-cold.time
  }
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  cold_ours=() cold_ref=()
  for _ in 1 2 3; do
    cold_ours+=("$(cold "QT_QPA_PLATFORM=offscreen $open_ $crlf")")
    cold_ref+=("$(cold "wc -l $crlf")")
  done
  t_ours=$(median "${cold_ours[@]}") t_ref=$(median "${cold_ref[@]}")
  print_row "open to first paint, cold page cache, vs wc -l cold" "$crlf" "$t_ours" "$t_ref" \
    "$(peak_of "QT_QPA_PLATFORM=offscreen $open_ $crlf")" 1.5 0.12
fi

# The file list on a folder of 20,000 files.
folder=$data/folder-20k
if [ ! -d "$folder" ] && wanted "file list vs ls"; then
  mkdir -p "$folder"
  (cd "$folder" && for i in $(seq 1 20000); do
     case $((i % 4)) in 0) : > "notes_$i.txt" ;; 1) : > "server_$i.log" ;; 2) : > "ZARV_$i.zlg" ;; 3) : > "Match_$i.LOG" ;; esac
   done)
fi
row "file list vs ls" "$folder" "$build/bench/zarv-list $folder" "ls $folder"
