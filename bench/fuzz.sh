#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for SECONDS.
#   bench/fuzz.sh SECONDS [target...]
# Corpora live in /tmp/zarv-fuzz/<target>; crashes are written there too. Keep a found
# input as a regression fixture in tests/data/fuzz/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: bench/fuzz.sh SECONDS [target...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_log_lines fuzz_player_report fuzz_cheater_report fuzz_search fuzz_file_changes fuzz_matching_lines)

. scripts/deps.sh
zarv_need_packages "${ZARV_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZARV_BUILD_TESTS=OFF -DZARV_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" --target "${targets[@]}"

for t in "${targets[@]}"; do
    corpus=/tmp/zarv-fuzz/$t
    mkdir -p "$corpus"
    seeds=()
    [ -d samples ] && seeds+=(samples)
    [ -d "tests/data/fuzz/$t" ] && seeds+=("tests/data/fuzz/$t")
    echo "== $t for ${seconds}s"
    "$build/tests/fuzz/$t" "$corpus" "${seeds[@]}" -max_total_time="$seconds" \
        -max_len=65536 -artifact_prefix="$corpus/" -print_final_stats=1 2>&1 | tail -n 12
done
