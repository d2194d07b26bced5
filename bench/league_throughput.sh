#!/usr/bin/env bash
# Matches per second of evoball-league at 1 and all cores.
#
# The players are the champions of every 200th generation of an evolution
# run and the run's best.txt (RUN/hall-of-fame/ with --every 200, and
# RUN/best.txt): 11 players for a default 2000-generation run. Each figure
# is the best of `repeats` runs (default 3), since on a shared virtual
# machine the same run varies by 10 % from minute to minute. It also times
# the default league itself (20 matches per ordered pair, all cores) and
# checks that the runs at 1 and all cores wrote the same matches.csv and
# table.
#
# usage: bench/league_throughput.sh path/to/evoball-league RUN [matches] [repeats]
#   RUN: the --out folder of an evoball-evolve run, e.g. made by
#        build/bin/evoball-evolve --out /tmp/league-run
set -euo pipefail

usage="usage: bench/league_throughput.sh path/to/evoball-league RUN [matches] [repeats]"
tool=${1:?$usage}
run=${2:?$usage}
matches=${3:-200}
repeats=${4:-3}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

players=$(( ($(ls "$run"/hall-of-fame/*.txt | wc -l) + 199) / 200 + 1 ))
per_run=$((players * (players - 1) * matches))
now() { date +%s.%N; }
rate() { awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%.1f", n / (b - a) }'; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }

league() {  # league OUT MATCHES JOBS
    "$tool" "$run/hall-of-fame" --every 200 "$run/best.txt" --matches "$2" --jobs "$3" \
        --out "$1" >"$1.table" 2>/dev/null
}

echo "evoball-league: $players players, $matches matches per ordered pair, 3000 steps:" \
     "$per_run matches per run; $cores cores; best of $repeats runs"
for jobs in 1 "$cores"; do
    tool_rate=0
    for repeat in $(seq "$repeats"); do
        rm -rf "$work/jobs-$jobs"
        start=$(now)
        league "$work/jobs-$jobs" "$matches" "$jobs"
        end=$(now)
        tool_rate=$(best "$tool_rate" "$(rate "$per_run" "$start" "$end")")
    done
    printf "jobs %2d: %7.0f matches/s\n" "$jobs" "$tool_rate"
done
cmp -s "$work/jobs-1/matches.csv" "$work/jobs-$cores/matches.csv" &&
    cmp -s "$work/jobs-1.table" "$work/jobs-$cores.table" ||
    { echo "the league with --jobs $cores differs from the one with --jobs 1" >&2; exit 1; }

fastest=""
for repeat in $(seq "$repeats"); do
    rm -rf "$work/default"
    start=$(now)
    league "$work/default" 20 "$cores"
    end=$(now)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
    fastest=$(awk -v a="${fastest:-$seconds}" -v b="$seconds" 'BEGIN { print (a < b ? a : b) }')
done
echo "the default league ($((players * (players - 1) * 20)) matches, pictures included):" \
     "$fastest s on $cores cores"
