#!/bin/sh
# Builds the script-field fuzzer with clang (AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer) and runs it.
# Usage: tools/fuzz/run-script-field-fuzzer.sh [runs] (default 10000000)
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
runs=${1:-10000000}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVO_BUILD_FUZZERS=ON -DTARVO_BUILD_BENCHMARKS=OFF "-DTARVO_SANITIZE=address;undefined" \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" --target tarvo_script_field_fuzzer -j4
corpus="$build/fuzz-corpus-script-fields"
mkdir -p "$corpus"
TARVO_FUZZ_WRITE_SEEDS="$corpus" "$build/Tests/Runtime/Scripting/Serialization/tarvo_script_field_fuzzer" -runs=0 "$corpus" >/dev/null 2>&1 || true
exec "$build/Tests/Runtime/Scripting/Serialization/tarvo_script_field_fuzzer" -runs="$runs" -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -detect_leaks=0 -timeout=10 -close_fd_mask=1 -print_final_stats=1 "$corpus"
