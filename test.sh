#!/usr/bin/env bash
# Builds and runs every test twice (a normal build, and one with AddressSanitizer and
# UndefinedBehaviorSanitizer that halts on the first error), then runs each fuzz target
# briefly. Installs what it needs first. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

build() {  # build <dir> <cmake options...>
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== normal build"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_WERROR=ON
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

echo "== sanitizer build"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DENGINE_WERROR=ON -DENGINE_SANITIZE=ON -DENGINE_BENCH=OFF
ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600

echo "== fuzz targets"
build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DENGINE_WERROR=ON -DENGINE_FUZZ=ON -DENGINE_TESTS=OFF -DENGINE_BENCH=OFF
for target in build-fuzz/fuzz/*_fuzz; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [[ -d "fuzz/seeds/${name%_fuzz}" ]] && seeds=("fuzz/seeds/${name%_fuzz}")
  echo "-- $name"
  # A fixed seed makes a run repeatable: a finding here is found again by the same command.
  "$target" -seed="${FUZZ_SEED:-1}" -max_total_time="${FUZZ_SECONDS:-20}" -timeout=10 -print_final_stats=0 \
    -artifact_prefix=build-fuzz/ "$corpus" "${seeds[@]}" > "build-fuzz/$name.log" 2>&1 \
    || { tail -n 40 "build-fuzz/$name.log"; echo "$name failed; the input is in build-fuzz/"; exit 1; }
  tail -n 1 "build-fuzz/$name.log"
done
echo "== all tests passed"
