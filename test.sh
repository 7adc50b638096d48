#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless.
#   ./test.sh              plain Release build in build/
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
zarv_need_packages "${ZARV_BUILD_PACKAGES[@]}"

build=build
options=(-DCMAKE_BUILD_TYPE=Release)
case "${1:-}" in
    "") ;;
    --sanitize)
        build=build-sanitize
        options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARV_SANITIZE=ON)
        # Leaks inside the platform libraries (fontconfig, X) are not ours to fix.
        export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 64 ;;
esac

cmake -S . -B "$build" -G Ninja "${options[@]}" -DZARV_BUILD_TESTS=ON
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$(nproc)"
