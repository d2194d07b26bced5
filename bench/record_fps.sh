#!/usr/bin/env bash
# Pictures per second of evoball-record writing a 720 x 720 MP4 on one core
# (taskset), whole process included: the bundled pair with a fixed clock,
# 1000 steps, a picture after every step (1001 pictures). Real time is 1 /
# 0.03 s, about 34 pictures per second.
#   bench/record_fps.sh [TOOL] [RUNS] [CORE]
# TOOL defaults to build/bin/evoball-record, RUNS to 3, CORE to 0.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tool=${1:-$root/build/bin/evoball-record}
runs=${2:-3}
core=${3:-0}
[ -x "$tool" ] || { echo "error: no tool at $tool (build it first)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "error: taskset (util-linux) is missing" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pictures=1001
command=(taskset -c "$core" "$tool" --red "$root/genotypes/red.txt" --blue "$root/genotypes/blue.txt"
         --clock 1 --steps 1000 --size 720x720 --out "$out/bench.mp4")
echo "command: ${command[*]}"
best=
for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  "${command[@]}" 2>/dev/null
  end=$(date +%s.%N)
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  echo "run: $took s"
  if [ -z "$best" ] || awk -v d="$took" -v b="$best" 'BEGIN { exit !(d < b) }'; then best=$took; fi
done
awk -v p="$pictures" -v b="$best" \
  'BEGIN { printf "pictures per second on one core: %.1f (fastest of the runs, %.2f s)\n", p / b, b }'
