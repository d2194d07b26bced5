#!/usr/bin/env bash
# Matches per second of evoball-evolve on R MPI ranks of one thread each,
# against the threaded tool (a build without MPI) in one process with R
# threads, for R = 1, 2, 4, 8.
#
# Both play the same evolution (population 64 unless given, matches 4,
# steps 3000) and write the same files. Two figures for each: the whole wall
# time, start-up included (mpirun takes about 0.6 s to start 8 ranks here),
# and the matches per second the tool itself reports in its last progress
# line, counted from the moment its rank 0 started. Every figure is the best of `repeats` runs
# (default 3), since other tenants' load on a shared machine moves a run's
# time by tens of percent from one minute to the next; the load average
# before each R is printed beside it.
#
# usage: bench/mpi_scaling.sh [MPI evoball-evolve] [threaded evoball-evolve] [generations]
#                            [repeats] [population]
# The first built with -DEVOBALL_MPI=ON, the second without.
set -euo pipefail

tool=${1:-build/bin/evoball-evolve}
threads_tool=${2:-build-nompi/bin/evoball-evolve}
generations=${3:-200}
repeats=${4:-3}
population=${5:-64}
matches=4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Open MPI refuses to start as root without the first two; the third keeps
# hwloc from opening X displays in search of graphics cards.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 HWLOC_COMPONENTS=-gl

options="--population $population --matches $matches --steps 3000 --generations $generations --seed 3"
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == 0 || b < a ? b : a) }'; }
most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }
# The matches/s of the last progress line a run wrote to standard error.
reported() { grep -o '[0-9]* matches/s' "$1" | tail -n 1 | cut -d' ' -f1; }

echo "evoball-evolve $options; $(nproc) cores; best of $repeats runs"
printf '%4s %10s %10s %6s %14s %14s %6s %9s\n' R "threads s" "ranks s" ratio \
    "threads m/s" "ranks m/s" ratio "load avg"
for ranks in 1 2 4 8; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    threaded=0
    farmed=0
    threaded_own=0
    farmed_own=0
    for repeat in $(seq "$repeats"); do
        rm -rf "$work"/*
        start=$(now)
        "$threads_tool" $options --jobs "$ranks" --out "$work/threads" 2>"$work/threads.err"
        threaded=$(least "$threaded" "$(elapsed "$start" "$(now)")")
        threaded_own=$(most "$threaded_own" "$(reported "$work/threads.err")")
        start=$(now)
        mpirun --oversubscribe --bind-to none -np "$ranks" "$tool" $options --jobs 1 \
            --out "$work/ranks" 2>"$work/ranks.err"
        farmed=$(least "$farmed" "$(elapsed "$start" "$(now)")")
        farmed_own=$(most "$farmed_own" "$(reported "$work/ranks.err")")
        cmp -s "$work/threads/checkpoint" "$work/ranks/checkpoint" ||
            { echo "error: the runs' checkpoints differ" >&2; exit 1; }
    done
    ratio=$(awk -v a="$threaded" -v b="$farmed" 'BEGIN { printf "%.2f", a / b }')
    own_ratio=$(awk -v a="$farmed_own" -v b="$threaded_own" 'BEGIN { printf "%.2f", a / b }')
    printf '%4s %10s %10s %6s %14s %14s %6s %9s\n' "$ranks" "$threaded" "$farmed" "$ratio" \
        "$threaded_own" "$farmed_own" "$own_ratio" "$load"
done
