#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (ASan + UBSan) and runs each for a while
# on a copy of its seed corpus from tests/data/fuzz/<name>/ (the target's name without the "fuzz_"
# prefix or the "_fuzz" suffix: fuzz_bmp reads bmp/, rle_fuzz reads rle/), with the dictionary
# tests/fuzz/<target>.dict where there is one. A target without seeds fails.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default 30 s, every target)
# A crash, leak, timeout or sanitizer report fails the script; the input that caused it is left
# in build/fuzz/artifacts/ (copy it to tests/data/crashers/ once fixed, so ctest replays it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-30}
shift || true
jobs=$(( $(nproc 2>/dev/null || echo 2) / 2 ))
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le 4 ] || jobs=4
build=build/fuzz

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed" >&2; exit 2; }
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAV_FUZZ=ON -DTAV_SANITIZE=ON -DTAV_BUILD_TESTS=OFF -DTAV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd tests/fuzz && ls *.cpp | sed 's/\.cpp$//')
fi
mkdir -p "$build/artifacts" "$build/logs"

run_one() { # target
  local t=$1 name=${1#fuzz_}
  name=${name%_fuzz}
  local corpus="$build/corpus/$name"
  rm -rf "$corpus" && mkdir -p "$corpus"
  if ! cp tests/data/fuzz/"$name"/* "$corpus"/ 2>/dev/null; then
    echo "fuzz $name: no seeds in tests/data/fuzz/$name/" >&2
    return 1
  fi
  # The Lua target also starts from the shipped example scripts.
  [ -d "share/tavwork/$name" ] && cp share/tavwork/"$name"/* "$corpus"/ 2>/dev/null || true
  local dict=()
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/tests/fuzz/$t" "$corpus" "${dict[@]}" -seed=1 -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
      >"$build/logs/$name.log" 2>&1; then
    echo "fuzz $name: clean ($(grep -o 'number_of_executed_units: *[0-9]*' "$build/logs/$name.log" | tail -n 1 | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $name: FAILED, see $build/logs/$name.log" >&2
    tail -n 30 "$build/logs/$name.log" >&2
    return 1
  fi
}
export -f run_one
export build seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
