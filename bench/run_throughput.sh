#!/usr/bin/env bash
# Steps per second of the whole evoball-run tool (start-up, genotype reading,
# the frames and the score line) for one long match without a trace. The
# match reads the real clock: with a fixed --clock the tool plays only the
# first rally and counts its repeats, which measures nothing of the step.
#   bench/run_throughput.sh [TOOL] [STEPS] [RUNS] [RED] [BLUE]
# TOOL defaults to build/bin/evoball-run, STEPS to 20000000, RUNS to 5,
# RED and BLUE to the committed test genotypes tests/data/golden-*.txt.
# Uses hyperfine when it is installed, else times the runs itself.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tool=${1:-$root/build/bin/evoball-run}
steps=${2:-20000000}
runs=${3:-5}
red=${4:-$root/tests/data/golden-red.txt}
blue=${5:-$root/tests/data/golden-blue.txt}
[ -x "$tool" ] || { echo "error: no tool at $tool (build it first)" >&2; exit 1; }

command=("$tool" --red "$red" --blue "$blue" --steps "$steps")
echo "command: ${command[*]}"
"${command[@]}"  # also a warm-up run

if command -v hyperfine >/dev/null; then
  results=$(mktemp)
  trap 'rm -f "$results"' EXIT
  hyperfine --style basic --runs "$runs" --export-csv "$results" "${command[*]}" >&2
  mean=$(awk -F, 'NR == 2 { print $2 }' "$results")
  low=$(awk -F, 'NR == 2 { print $7 }' "$results")
  echo "hyperfine, $runs runs: mean $mean s, fastest $low s"
else
  best=
  total=0
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "${command[@]}" >/dev/null
    end=$(date +%s.%N)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    total=$(awk -v t="$total" -v d="$took" 'BEGIN { print t + d }')
    if [ -z "$best" ] || awk -v d="$took" -v b="$best" 'BEGIN { exit !(d < b) }'; then best=$took; fi
  done
  mean=$(awk -v t="$total" -v n="$runs" 'BEGIN { print t / n }')
  low=$best
  echo "$runs timed runs: mean $mean s, fastest $low s"
fi
awk -v s="$steps" -v m="$mean" -v l="$low" \
  'BEGIN { printf "steps per second: %.3g (mean), %.3g (fastest run)\n", s / m, s / l }'
