#!/bin/sh
# Builds one of the project's libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer), seeds its corpus and runs it.
# Usage: tools/fuzz/run-fuzzer.sh archive|serialization|shader|script-field|save-file|value-tree|network [runs] (default 10000000)
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
extra=""
case "$1" in
archive) target=tarvo_archive_fuzzer dir=Tests/Runtime/FileSystem ;;
serialization) target=tarvo_serialization_fuzzer dir=Tests/Runtime/Persistence ;;
shader) target=tarvo_shader_fuzzer dir=Tests/Runtime/ShaderData ;;
# The engine's registries and the managed heap live for the whole process: not leaks.
script-field) target=tarvo_script_field_fuzzer dir=Tests/Runtime/Scripting/Serialization extra=-detect_leaks=0 ;;
save-file) target=tarvo_save_file_fuzzer dir=Tests/Game extra=-detect_leaks=0 ;;
value-tree) target=tarvo_value_tree_fuzzer dir=Tests/Game extra=-detect_leaks=0 ;;
network) target=tarvo_network_fuzzer dir=Tests/Runtime/Network extra=-detect_leaks=0 ;;
*)
  echo "usage: $0 archive|serialization|shader|script-field|save-file|value-tree|network [runs]" >&2
  exit 2
  ;;
esac
runs=${2:-10000000}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVO_BUILD_FUZZERS=ON -DTARVO_BUILD_BENCHMARKS=OFF "-DTARVO_SANITIZE=address;undefined" \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" --target "$target" -j4
corpus="$build/fuzz-corpus-$1"
mkdir -p "$corpus"
TARVO_FUZZ_WRITE_SEEDS="$corpus" "$build/$dir/$target" -runs=0 "$corpus" >/dev/null 2>&1 || true
exec "$build/$dir/$target" -runs="$runs" -rss_limit_mb=2048 -malloc_limit_mb=512 $extra \
  -timeout=10 -close_fd_mask=1 -print_final_stats=1 "$corpus"
