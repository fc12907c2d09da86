#!/usr/bin/env bash
# Builds and runs every test twice (a Release build, and one with AddressSanitizer and
# UndefinedBehaviorSanitizer that halts on the first error, which also holds the fuzz targets),
# then runs each fuzz target briefly. Installs what it needs first. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
# intercept_tls_get_addr=0: the sanitizer runtime keeps a record of its own of each thread's
# dynamic TLS blocks, taken in its __tls_get_addr hook. Now and then, in a game session, the
# main thread's record for the TLS of the GL driver's LLVM holds a range that is no memory
# (0x1af9 to 0x1800002bfb); the leak check at exit reads it, and its tracer dies of signal 11
# ("Tracer caught signal 11", exit code 1 after the program's own "Exit code 0"). Without the
# hook the check still counts those blocks as in use: the dynamic linker allocated them, and
# glibc's TLS table of each thread points to them.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Leaks of the installed libraries that the engine cannot free, each with why, in that file.
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan_suppressions.txt:print_suppressions=0"

build() {  # build <dir> <cmake options...>
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== normal build"
build build -DCMAKE_BUILD_TYPE=Release -DENGINE_WERROR=ON
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

# The sanitizer build is also the fuzz build: clang, with libFuzzer's coverage in every library,
# so the engine is compiled twice in all, not three times. Unoptimised and with the sanitizers'
# red zones, its readers need a few times the stack of a normal build for the deepest nesting an
# object file may hold, so its tests and fuzz targets run with a larger stack. Its debug
# information is line tables only, all a sanitizer's report needs for its file and line of each
# frame, and LLVM's linker links its four dozen programs, most of them the whole engine, in a
# fraction of the time of the default one.
echo "== sanitizer build"
ulimit -s 65536 2>/dev/null || ulimit -s unlimited 2>/dev/null || true
build build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DENGINE_WERROR=ON -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON -DENGINE_BENCH=OFF
ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600

echo "== fuzz targets"
# One fuzz target for FUZZ_SECONDS (20 by default) from a fixed seed, so a finding here is found
# again by the same command; the targets run side by side, one a core.
fuzz_one() {  # fuzz_one <target>
  local target=$1 name seeds=()
  name=$(basename "$target")
  mkdir -p "build-asan/corpus/$name"
  [[ -d "fuzz/seeds/${name%_fuzz}" ]] && seeds=("fuzz/seeds/${name%_fuzz}")
  if "$target" -seed="${FUZZ_SEED:-1}" -max_total_time="${FUZZ_SECONDS:-20}" -timeout=10 -print_final_stats=0 \
      -artifact_prefix="build-asan/$name-" "build-asan/corpus/$name" "${seeds[@]}" > "build-asan/$name.log" 2>&1; then
    echo "-- $name: $(tail -n 1 "build-asan/$name.log")"
  else
    tail -n 40 "build-asan/$name.log"
    echo "$name failed; the input is in build-asan/"
    return 1
  fi
}
failed=0
for target in build-asan/fuzz/*_fuzz; do
  [[ -x "$target" ]] || continue
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || failed=1; done
  fuzz_one "$target" &
done
while (( $(jobs -rp | wc -l) > 0 )); do wait -n || failed=1; done
(( failed == 0 )) || exit 1
echo "== all tests passed"
