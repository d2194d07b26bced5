#!/usr/bin/env bash
# Whole-run throughput of evoball-evolve at 1, 2, 4 and all cores: runs the
# same evolution (default population, matches and steps) at each --jobs and
# prints matches per second of wall time, and the efficiency at all cores
# against cores × the single-job throughput (the target is at least 0.8).
#
# usage: bench/evolve_scaling.sh [path/to/evoball-evolve] [generations]
set -euo pipefail

tool=${1:-build/tools/evolve/evoball-evolve}
generations=${2:-30}
cores=$(nproc)
population=64
matches=4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

total=$((generations * population * matches))
echo "evoball-evolve --generations $generations (population $population, matches $matches," \
     "steps 3000): $total matches per run, $cores cores"
jobs_list="1 2 4"
[ "$cores" -gt 4 ] && jobs_list="$jobs_list $cores"
single=""
for jobs in $jobs_list; do
    start=$(date +%s.%N)
    "$tool" --generations "$generations" --jobs "$jobs" --out "$work/jobs-$jobs" 2>/dev/null
    end=$(date +%s.%N)
    rate=$(awk -v n="$total" -v a="$start" -v b="$end" 'BEGIN { print n / (b - a) }')
    [ -z "$single" ] && single=$rate
    awk -v j="$jobs" -v a="$start" -v b="$end" -v r="$rate" -v s="$single" \
        'BEGIN { printf "jobs %2d: %8.1f s  %8.0f matches/s  %5.2f x single job\n", j, b - a, r, r / s }'
    last=$rate
done
cmp -s "$work/jobs-1/checkpoint" "$work/jobs-$jobs/checkpoint" ||
    { echo "the runs differ between --jobs 1 and --jobs $jobs" >&2; exit 1; }
awk -v j="$jobs" -v r="$last" -v s="$single" \
    'BEGIN { printf "efficiency at %d jobs: %.2f (target 0.80)\n", j, r / (j * s) }'
