#!/usr/bin/env bash
# Builds two versions of the engine alike (Release, each in a temporary folder) and runs every
# benchmark program of both by turns on one core, for a number of rounds, then prints the median
# of each "...ratio" counter for both, with the range of the rounds.
#
#   bench/compare.sh <before> <after> [rounds, 3 by default]
#
# A side is a commit (anything `git rev-parse` takes), whose files are copied to a temporary folder, or
# "." for this folder's files as they are. BENCH_CORE is the core the benchmarks run on (the last
# one by default), BENCH_JOBS the compiler runs of a build (all cores by default), BENCH_ONLY a
# regular expression of the benchmark programs to run (every one by default), BENCH_CMAKE_ARGS
# options given to both builds (a compiler launcher, for example).
set -euo pipefail
cd "$(dirname "$0")/.."
if (( $# < 2 )); then
  echo "usage: bench/compare.sh <before> <after> [rounds]" >&2
  exit 2
fi
sides=("$1" "$2")
rounds=${3:-3}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "compare: rounds must be a positive number" >&2; exit 2; }
core=${BENCH_CORE:-$(($(nproc) - 1))}
jobs=${BENCH_JOBS:-$(nproc)}
read -r -a cmake_args <<<"${BENCH_CMAKE_ARGS:-}"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null

work=$(mktemp -d "${TMPDIR:-/tmp}/compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

for i in 0 1; do
  side=${sides[$i]}
  if [[ "$side" == "." ]]; then
    src=$PWD
  else
    src=$work/src$i
    mkdir "$src"
    git archive "$(git rev-parse --verify "$side^{commit}")" | tar -x -C "$src"
  fi
  echo "== building $side"
  cmake -S "$src" -B "$work/build$i" -G Ninja -DCMAKE_BUILD_TYPE=Release "${cmake_args[@]}" >/dev/null
  targets=()
  for file in "$src"/bench/*_bench.cpp; do targets+=("$(basename "$file" .cpp)"); done
  cmake --build "$work/build$i" -j "$jobs" --target "${targets[@]}" >/dev/null
done

# The programs of either side, run by turns: the side that goes first changes every round.
mapfile -t programs < <(for i in 0 1; do
  for program in "$work/build$i"/bench/*_bench; do [[ -x "$program" ]] && basename "$program"; done
done | sort -u | grep -E -- "${BENCH_ONLY:-.}" || true)
mkdir -p "$work/out"
for ((round = 1; round <= rounds; ++round)); do
  echo "== round $round of $rounds"
  for program in "${programs[@]}"; do
    for i in $((round % 2)) $(((round + 1) % 2)); do
      binary=$work/build$i/bench/$program
      [[ -x "$binary" ]] || continue
      log=$work/out/$i.$program.$round.log
      if ! (cd "$work/build$i" && taskset -c "$core" "$binary" \
          --benchmark_out="$work/out/$i.$program.$round.json" --benchmark_out_format=json >/dev/null 2>"$log"); then
        echo "-- $program of ${sides[$i]} failed in round $round; the end of its log:" >&2
        tail -n 5 "$log" >&2
      fi
    done
  done
done

python3 - "$work/out" "${sides[0]}" "${sides[1]}" <<'EOF'
import glob, json, os, statistics, sys

out, before, after = sys.argv[1:4]
values = {}  # (program, benchmark, counter) -> ([before], [after])
for path in sorted(glob.glob(os.path.join(out, "*.json"))):
    side, program, _round, _ = os.path.basename(path).split(".")
    try:
        with open(path) as file:
            report = json.load(file)
    except (OSError, ValueError):
        continue
    for bench in report.get("benchmarks", []):
        for key, value in bench.items():
            if key.endswith("ratio") and isinstance(value, (int, float)):
                values.setdefault((program, bench["name"], key), ([], []))[int(side)].append(value)

def cell(runs):
    if not runs:
        return "-"
    return f"{statistics.median(runs):.3f} ({min(runs):.3f}-{max(runs):.3f})"

rows = [(f"{p} {b} {c}", cell(v[0]), cell(v[1])) for (p, b, c), v in sorted(values.items())]
header = ("ratio", f"{before} median (range)", f"{after} median (range)")
widths = [max(len(row[k]) for row in rows + [header]) for k in range(3)]
for row in [header] + rows:
    print("  ".join(text.ljust(width) for text, width in zip(row, widths)).rstrip())
EOF
