#!/usr/bin/env bash
# Times the conversion of examples/SAMPLE.DSK, whole process from start to
# exit, and measures the peak resident memory of:
#
#   vortalix    the tool, Release build
#   baseline    bench/baseline.c: the same 30 reads and 1,440 writes in C,
#               and nothing else
#   dd          dd if=SAMPLE.DSK of=OUT bs=64K iflag=skip_bytes skip=1
#
# Usage: bench/run.sh [--strict]
#
#   --strict    exit with status 1 when a target is missed
#
# Environment:
#   BUILD_DIR   the Release build to make or reuse (default /tmp/vortalix-bench)
#   RUNS        timed runs per command (default 1000)
#   WARMUP      untimed runs before them (default 100)
#   RSS_RUNS    runs per command for the memory figure (default 20)
#
# Targets: vortalix's median wall time within 1.15 times the baseline's, and
# its peak resident memory under 4 MiB.
#
# A row for long names besides, in a directory of 10,000 entries with long
# names: a run by alias ("Monkey Island.dsk", read as MONKEY~1.DSK, whose
# directory is listed and aliased once) against a run by a DOS name
# (GAME.DSK) in the same directory; the aim is the alias run within 2 times
# the plain one.
#
# Needs cmake, a C and C++ compiler, hyperfine, and jq or python3.
set -euo pipefail

script_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd -- "$script_dir/.." && pwd)
build_dir=${BUILD_DIR:-/tmp/vortalix-bench}
runs=${RUNS:-1000}
warmup=${WARMUP:-100}
rss_runs=${RSS_RUNS:-20}
strict=0

readonly TIME_TARGET=1.15          # vortalix / baseline, median wall time
readonly ALIAS_TARGET=2.0          # by alias / by DOS name, 10,000 entries
readonly ENTRIES=10000
readonly RSS_TARGET_KIB=4096       # 4 MiB

for argument in "$@"; do
  case $argument in
    --strict) strict=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown argument: $argument" >&2; exit 2 ;;
  esac
done

for tool in cmake hyperfine; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run.sh: $tool not found (apt-get install $tool)" >&2
    exit 1
  fi
done
if command -v jq >/dev/null 2>&1; then
  median_of() { jq -r ".results[$2].median" "$1"; }
elif command -v python3 >/dev/null 2>&1; then
  median_of() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"; }
else
  echo "run.sh: jq or python3 is needed to read hyperfine's results" >&2
  exit 1
fi

# --- Build -------------------------------------------------------------------

# The release's options, so that the figures are those of the tool the
# release ships (the C++ runtime linked in), whatever the build's defaults.
echo "Building the Release tool and the benchmark helpers in $build_dir"
build_log=$(mktemp)
if ! { cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
         -DVORTALIX_STATIC_RUNTIME=ON -DVORTALIX_PATH_MAPS=ON \
         -DVORTALIX_TESTS=OFF -DVORTALIX_BENCH=ON &&
       cmake --build "$build_dir" -j"$(nproc)"; } >"$build_log" 2>&1; then
  cat -- "$build_log" >&2
  rm -f -- "$build_log"
  echo "run.sh: the build failed" >&2
  exit 1
fi
rm -f -- "$build_log"

vortalix=$build_dir/vortalix
baseline=$build_dir/bench/vortalix_baseline
peak_rss=$build_dir/bench/vortalix_peak_rss
dd=$(command -v dd)
for binary in "$vortalix" "$baseline" "$peak_rss"; do
  [[ -x $binary ]] || { echo "run.sh: $binary was not built" >&2; exit 1; }
done

# --- Work directory ------------------------------------------------------------

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cp -- "$source_dir/examples/SAMPLE.DSK" "$work/SAMPLE.DSK"
cd "$work"

names=(vortalix baseline dd)
commands=(
  "$vortalix SAMPLE.DSK"
  "$baseline SAMPLE.DSK BASE.720"
  "$dd if=SAMPLE.DSK of=DD.720 bs=64K iflag=skip_bytes skip=1"
)
outputs=(SAMPLE.720 BASE.720 DD.720)

# Each command must really convert before it is timed.
for i in "${!names[@]}"; do
  rm -f -- "${outputs[i]}"
  # Word splitting is wanted: the commands hold no quoted arguments.
  # shellcheck disable=SC2086
  ${commands[i]} >/dev/null 2>&1
  if ! cmp -s -- "${outputs[i]}" "$source_dir/examples/SAMPLE.IMG"; then
    echo "run.sh: ${names[i]} did not produce SAMPLE.IMG" >&2
    exit 1
  fi
done

# --- Wall time -----------------------------------------------------------------

echo "Timing: $runs runs after $warmup warm-up runs each (hyperfine, no shell)"
# Its warnings about outliers go to a log; the medians are robust to them.
if ! hyperfine --shell=none --style=none --warmup "$warmup" --runs "$runs" \
       --export-json "$work/times.json" "${commands[@]}" >"$work/hyperfine.log" 2>&1; then
  cat -- "$work/hyperfine.log" >&2
  echo "run.sh: hyperfine failed" >&2
  exit 1
fi

# --- Long names ----------------------------------------------------------------

mkdir "$work/many"
cp -- "$source_dir/examples/SAMPLE.DSK" "$work/many/Monkey Island.dsk"
cp -- "$source_dir/examples/SAMPLE.DSK" "$work/many/GAME.DSK"
(cd "$work/many" && for ((i = 1; i <= ENTRIES; ++i)); do printf -v name 'Long file name %05d.txt' "$i"; : >"$name"; done)
(cd "$work/many" && "$vortalix" 'Monkey Island.dsk' >/dev/null 2>&1 && "$vortalix" GAME.DSK >/dev/null 2>&1)
for raw in MONKEY~1.720 GAME.720; do
  if ! cmp -s -- "$work/many/$raw" "$source_dir/examples/SAMPLE.IMG"; then
    echo "run.sh: the run in the directory of $ENTRIES entries did not write $raw" >&2
    exit 1
  fi
done
echo "Timing the runs by name among $ENTRIES entries: $runs runs after $warmup warm-up runs each"
if ! (cd "$work/many" && hyperfine --shell=none --style=none --warmup "$warmup" --runs "$runs" \
       --export-json "$work/names.json" "$vortalix GAME.DSK" "$vortalix 'Monkey Island.dsk'") \
       >"$work/names.log" 2>&1; then
  cat -- "$work/names.log" >&2
  echo "run.sh: hyperfine failed on the runs by name" >&2
  exit 1
fi

# --- Peak resident memory ------------------------------------------------------

# The largest ru_maxrss over several runs, in KiB.
peak_of() {
  local largest=0 kib
  for ((run = 0; run < rss_runs; ++run)); do
    # shellcheck disable=SC2086
    kib=$("$peak_rss" $1 2>&1 >/dev/null | tail -n 1)
    if (( kib > largest )); then largest=$kib; fi
  done
  echo "$largest"
}

# --- Report ----------------------------------------------------------------------

declare -a median_ms rss_kib
for i in "${!names[@]}"; do
  median_ms[i]=$(awk -v s="$(median_of "$work/times.json" "$i")" 'BEGIN { printf "%.3f", s * 1000 }')
  rss_kib[i]=$(peak_of "${commands[i]}")
done

echo
printf '%-10s %12s %14s %16s\n' command "median (ms)" "vs baseline" "peak RSS (KiB)"
printf '%-10s %12s %14s %16s\n' ---------- ------------ -------------- ----------------
for i in "${!names[@]}"; do
  ratio=$(awk -v a="${median_ms[i]}" -v b="${median_ms[1]}" 'BEGIN { printf "%.3f", a / b }')
  printf '%-10s %12s %13sx %16s\n' "${names[i]}" "${median_ms[i]}" "$ratio" "${rss_kib[i]}"
done
echo

missed=0
time_ratio=$(awk -v a="${median_ms[0]}" -v b="${median_ms[1]}" 'BEGIN { printf "%.3f", a / b }')
if awk -v r="$time_ratio" -v t="$TIME_TARGET" 'BEGIN { exit !(r <= t) }'; then
  echo "wall time: vortalix ${time_ratio}x the baseline, target ${TIME_TARGET}x: met"
else
  echo "wall time: vortalix ${time_ratio}x the baseline, target ${TIME_TARGET}x: MISSED"
  missed=1
fi
if (( rss_kib[0] < RSS_TARGET_KIB )); then
  echo "peak RSS:  vortalix ${rss_kib[0]} KiB, target under $RSS_TARGET_KIB KiB: met"
else
  echo "peak RSS:  vortalix ${rss_kib[0]} KiB, target under $RSS_TARGET_KIB KiB: MISSED"
  missed=1
fi
plain_ms=$(awk -v s="$(median_of "$work/names.json" 0)" 'BEGIN { printf "%.3f", s * 1000 }')
alias_ms=$(awk -v s="$(median_of "$work/names.json" 1)" 'BEGIN { printf "%.3f", s * 1000 }')
alias_ratio=$(awk -v a="$alias_ms" -v b="$plain_ms" 'BEGIN { printf "%.3f", a / b }')
echo
echo "Among $ENTRIES entries with long names:"
printf '  %-32s %9s ms\n' "by DOS name (GAME.DSK)" "$plain_ms"
printf '  %-32s %9s ms\n' "by alias (Monkey Island.dsk)" "$alias_ms"
if awk -v r="$alias_ratio" -v t="$ALIAS_TARGET" 'BEGIN { exit !(r <= t) }'; then
  echo "long names: the run by alias ${alias_ratio}x the run by DOS name, aim ${ALIAS_TARGET}x: met"
else
  echo "long names: the run by alias ${alias_ratio}x the run by DOS name, aim ${ALIAS_TARGET}x: MISSED"
  missed=1
fi
echo "machine:   $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), Linux $(uname -r)"

if (( strict && missed )); then exit 1; fi
exit 0
