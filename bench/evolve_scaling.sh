#!/usr/bin/env bash
# Whole-run throughput of evoball-evolve at 1, 2, 4, 8 and all cores, or at
# the counts of JOBS (JOBS="$(seq -s ' ' 15)" for every one).
#
# For each J it runs the same evolution (a population of 64, the default
# matches and steps; 200 generations unless told otherwise) with --jobs J,
# and then J independent copies with --jobs 1 at the same time. The copies
# share nothing, so their summed throughput is what this machine gives J
# busy cores; the ratio of the two shows what the tool's own coordination
# costs.
# The goal is a tool / copies ratio of at least 0.95 at every J.
#
# On a shared virtual machine the same run can take 10 % longer or shorter
# from one minute to the next, so every figure is the best of `repeats`
# runs (default 3), the usual way to see past other tenants' load.
#
# usage: [JOBS="1 2 ..."] bench/evolve_scaling.sh [path/to/evoball-evolve] [generations] [repeats]
set -euo pipefail

tool=${1:-build/bin/evoball-evolve}
generations=${2:-200}
repeats=${3:-3}
cores=$(nproc)
# The figures in docs/performance.md were measured with 64 individuals, the
# default of their day; the population is given so that they stay comparable.
population=64
matches=4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

per_run=$((generations * population * matches))
now() { date +%s.%N; }
rate() { awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%.1f", n / (b - a) }'; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }

echo "evoball-evolve --generations $generations (population $population, matches $matches," \
     "steps 3000): $per_run matches per run; $cores cores; best of $repeats runs"
jobs_list="1 2 4"
[ "$cores" -gt 8 ] && jobs_list="$jobs_list 8"
[ "$cores" -gt 4 ] && jobs_list="$jobs_list $cores"
jobs_list=${JOBS:-$jobs_list}
single=""
for jobs in $jobs_list; do
    tool_rate=0
    copies_rate=0
    for repeat in $(seq "$repeats"); do
        rm -rf "$work/jobs-$jobs"
        start=$(now)
        "$tool" --generations "$generations" --population "$population" --jobs "$jobs" --out "$work/jobs-$jobs" 2>/dev/null
        end=$(now)
        tool_rate=$(best "$tool_rate" "$(rate "$per_run" "$start" "$end")")

        start=$(now)
        for copy in $(seq "$jobs"); do
            "$tool" --generations "$generations" --population "$population" --jobs 1 --out "$work/copy-$jobs-$copy" 2>/dev/null &
        done
        wait
        end=$(now)
        copies_rate=$(best "$copies_rate" "$(rate $((per_run * jobs)) "$start" "$end")")
        rm -rf "$work"/copy-*
    done
    # Both kinds of single-job run measure the same thing: the better one.
    # A list that does not start at 1 takes a single job's share of its first.
    [ -z "$single" ] && single=$(awk -v r="$(best "$tool_rate" "$copies_rate")" -v j="$jobs" 'BEGIN { print r / j }')

    awk -v j="$jobs" -v t="$tool_rate" -v c="$copies_rate" -v s="$single" 'BEGIN {
        printf "jobs %2d: %7.0f matches/s = %5.2f x single job, efficiency %.2f;", j, t, t / s, t / (j * s)
        printf "  %2d independent copies: %7.0f matches/s (tool/copies %.2f)\n", j, c, t / c }'
done
first=${jobs_list%% *}
for jobs in $jobs_list; do
    cmp -s "$work/jobs-$first/checkpoint" "$work/jobs-$jobs/checkpoint" ||
        { echo "the run with --jobs $jobs differs from the one with --jobs $first" >&2; exit 1; }
done
echo "all runs wrote the same checkpoint"
