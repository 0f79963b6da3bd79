#!/usr/bin/env bash
# Installs what the build needs (Debian), builds, and runs one job:
#   demo  - Release build, then the host tool's demo
#   test  - Release build and tests, then Debug + AddressSanitizer/UBSan build and tests
#   build - Release build only
set -euo pipefail
job=${1:-test}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc 2>/dev/null || echo 2)

install_packages() {
  mapfile -t wanted < <(grep -v '^\s*#' deps/apt-packages.txt | sed '/^\s*$/d')
  missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

configure_build() { # dir, build type, extra options...
  local dir=$1 type=$2; shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_tests() { # dir
  ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout 600 | tee "$1/ctest.log"
}

install_packages
case "$job" in
  build)
    configure_build build/release Release ;;
  demo)
    configure_build build/release Release
    build/release/tavwork demo "${2:-tavwork-demo.png}" ;;
  test)
    configure_build build/release Release
    run_tests build/release
    configure_build build/asan Debug -DTAV_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build/asan
    scripts/fuzz.sh 30
    total=$(grep -h -oE 'tests failed out of [0-9]+' build/release/ctest.log build/asan/ctest.log | awk '{s += $NF} END {print s}')
    # A skip stands only for a missing machine capability (no AVX2, no ImageMagick): list each one.
    skipped=$(grep -h -c '(Skipped)' build/release/ctest.log build/asan/ctest.log | awk '{s += $1} END {print s}')
    grep -h '(Skipped)' build/release/ctest.log build/asan/ctest.log | sed 's/^ */skipped: /' || true
    echo "tests: $((total - skipped)) passed, ${skipped} skipped, 0 failed" ;;
  *)
    echo "usage: scripts/bootstrap.sh [demo|test|build]" >&2; exit 2 ;;
esac
