#!/usr/bin/env bash
# Matches per second of evoball-evolve on R MPI ranks of one thread each,
# against the threaded tool (a build without MPI) in one process with R
# threads, for R = 1, 2, 4, 8.
#
# Both play the same evolution (population 64, matches 4, steps 3000) and
# write the same files; the figure is matches played over wall time, start-up
# and file writes included. Every figure is the best of `repeats` runs
# (default 3), since other tenants' load on a shared machine moves a run's
# time by tens of percent from one minute to the next; the load average
# before each R is printed beside it.
#
# usage: bench/mpi_scaling.sh [MPI evoball-evolve] [threaded evoball-evolve] [generations] [repeats]
# The first built with -DEVOBALL_MPI=ON, the second without.
set -euo pipefail

tool=${1:-build/bin/evoball-evolve}
threads_tool=${2:-build-nompi/bin/evoball-evolve}
generations=${3:-200}
repeats=${4:-3}
population=64
matches=4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Open MPI refuses to start as root without the first two; the third keeps
# hwloc from opening X displays in search of graphics cards.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 HWLOC_COMPONENTS=-gl

per_run=$((generations * population * matches))
options="--population $population --matches $matches --steps 3000 --generations $generations --seed 3"
now() { date +%s.%N; }
rate() { awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%.1f", n / (b - a) }'; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }

echo "evoball-evolve $options: $per_run matches per run; $(nproc) cores; best of $repeats runs"
printf '%6s %16s %16s %8s %12s\n' R "threads m/s" "ranks m/s" ratio "load avg"
for ranks in 1 2 4 8; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    threaded=0
    farmed=0
    for repeat in $(seq "$repeats"); do
        rm -rf "$work"/*
        start=$(now)
        "$threads_tool" $options --jobs "$ranks" --out "$work/threads" 2>/dev/null
        threaded=$(best "$threaded" "$(rate "$per_run" "$start" "$(now)")")
        start=$(now)
        mpirun --oversubscribe --bind-to none -np "$ranks" "$tool" $options --jobs 1 \
            --out "$work/ranks" 2>/dev/null
        farmed=$(best "$farmed" "$(rate "$per_run" "$start" "$(now)")")
        cmp -s "$work/threads/checkpoint" "$work/ranks/checkpoint" ||
            { echo "error: the runs' checkpoints differ" >&2; exit 1; }
    done
    ratio=$(awk -v a="$farmed" -v b="$threaded" 'BEGIN { printf "%.2f", a / b }')
    printf '%6s %16s %16s %8s %12s\n' "$ranks" "$threaded" "$farmed" "$ratio" "$load"
done
