#!/usr/bin/env bash
# Times the batch command on a folder of 1,000 DSK images against 1,000
# direct runs of the tool in a shell loop over the same folder, side by side:
#
#   loop    for f in *.dsk; do vortalix "$f" >/dev/null; done
#   batch   vortalix-convert-all FOLDER >/dev/null
#
# Each is run ROUNDS times, alternating, on a folder whose raw images of the
# round before are removed first; the median wall time of each and their
# ratio are printed. The goal: the batch command within 1.1 times the loop.
#
# Usage: bench/batch.sh [--strict]
#
#   --strict    exit with status 1 when the goal is missed
#
# Environment:
#   BUILD_DIR   the Release build to make or reuse (default /tmp/vortalix-bench)
#   IMAGES      images in the folder (default 1000)
#   ROUNDS      timed rounds of each (default 5)
#   WORK        where the folder is made (default a new folder in /tmp; it
#               needs about 1.5 GB)
set -euo pipefail

script_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd -- "$script_dir/.." && pwd)
build_dir=${BUILD_DIR:-/tmp/vortalix-bench}
images=${IMAGES:-1000}
rounds=${ROUNDS:-5}
strict=0
readonly GOAL=1.1

for argument in "$@"; do
  case $argument in
    --strict) strict=1 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "batch.sh: unknown argument: $argument" >&2; exit 2 ;;
  esac
done

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVORTALIX_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target vortalix vortalix-convert-all >/dev/null
tool=$build_dir/vortalix
batch=$build_dir/vortalix-convert-all

work=${WORK:-$(mktemp -d)}
mkdir -p -- "$work/disks"
trap 'rm -rf -- "$work/disks"' EXIT
# Copies, not links: the command converts each file once by its identity.
for ((i = 1; i <= images; i++)); do
  cp -- "$source_dir/examples/SAMPLE.DSK" "$work/disks/game$i.dsk"
done

now() { date +%s.%N; }
loop_times=() batch_times=()
for ((round = 1; round <= rounds; round++)); do
  rm -f -- "$work"/disks/*.720
  start=$(now)
  (cd "$work/disks" && for f in *.dsk; do "$tool" "$f" >/dev/null; done)
  loop_times+=("$(echo "$(now) - $start" | bc)")
  rm -f -- "$work"/disks/*.720
  start=$(now)
  VORTALIX=$tool "$batch" "$work/disks" >/dev/null
  batch_times+=("$(echo "$(now) - $start" | bc)")
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
loop=$(median "${loop_times[@]}")
batch_median=$(median "${batch_times[@]}")
ratio=$(echo "scale=3; $batch_median / $loop" | bc)
printf '%-8s %8.3f s  (%d images, median of %d)\n' loop "$loop" "$images" "$rounds"
printf '%-8s %8.3f s\n' batch "$batch_median"
printf 'ratio    %8s    (goal: at most %s)\n' "$ratio" "$GOAL"
if ((strict)) && (($(echo "$ratio > $GOAL" | bc))); then
  echo "batch.sh: the batch command took more than $GOAL times the loop" >&2
  exit 1
fi
