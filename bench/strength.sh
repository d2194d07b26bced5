#!/bin/bash
# bench/strength.sh [--tally TALLY] RUN... : how strong the players of evolution
# runs are, measured on clocks that no run uses and against opponents that no
# run trains on. RUN is an output folder of evoball-evolve (its best.txt and
# latest.txt are measured) or a genotype file. One table, a row a player:
#   hand-made   score (wins + draws/2) over 200 matches a side against each of
#               the hand-made pair, clock seed 9201
#   benchmark   mean score over 30 matches a side against each player of
#               genotypes/benchmark/ (frozen champions, clock seed 9202), and
#               the worst of those scores
#   zero won    share of 100 matches a side won against the all-zero player
#               (clock seed 9203)
#   random won  share of 20 matches a side won against each of ten random
#               genotypes, those of the keyword "random" at the clock seconds
#               3000001 to 3000010 (clock seed 9204)
# The last line is the mean of every column over the rows. A player that is
# itself in the benchmark set meets itself there like any other opponent.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tally=$here/build/bin/evoball-tally
if [ "${1:-}" = --tally ]; then
  tally=$2
  shift 2
fi
if [ $# -lt 1 ]; then
  echo "usage: bench/strength.sh [--tally TALLY] RUN..." >&2
  exit 2
fi
[ -x "$tally" ] || { echo "bench/strength.sh: no evoball-tally at $tally (build first)" >&2; exit 1; }
benchmark=$here/genotypes/benchmark
hand_made=$here/genotypes/hand-made
zero=$here/genotypes/panel/zero.txt
shopt -s nullglob
benchmark_players=("$benchmark"/*.txt)
[ ${#benchmark_players[@]} -gt 0 ] || { echo "bench/strength.sh: no players in $benchmark" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/keyword_random.sh"
keyword_random_genotypes "$scratch" 3000001 3000010


players=()
for run in "$@"; do
  if [ -d "$run" ]; then
    for name in best.txt latest.txt; do
      [ -f "$run/$name" ] && players+=("$run/$name")
    done
  elif [ -f "$run" ]; then
    players+=("$run")
  else
    echo "bench/strength.sh: $run is neither a run folder nor a genotype file" >&2
    exit 1
  fi
done

printf '%-48s %9s %9s %9s %9s %10s\n' player hand-made benchmark worst 'zero won' 'random won'
rows=$scratch/rows
for player in "${players[@]}"; do
  hand=$(for opponent in "$hand_made"/red.txt "$hand_made"/blue.txt; do
           "$tally" "$player" "$opponent" --matches 200 --clock-seed 9201; done | score 1)
  bench_scores=$(for opponent in "${benchmark_players[@]}"; do
                   "$tally" "$player" "$opponent" --matches 30 --clock-seed 9202 | score 1; echo; done)
  bench_mean=$(awk '{s += $1; n++} END {printf "%.1f", s / n}' <<<"$bench_scores")
  bench_worst=$(sort -g <<<"$bench_scores" | head -n 1)
  still=$("$tally" "$player" "$zero" --matches 100 --clock-seed 9203 | score 0)
  random=$(for opponent in "$scratch"/random-*.txt; do
             "$tally" "$player" "$opponent" --matches 20 --clock-seed 9204; done | score 0)
  printf '%-48s %9s %9s %9s %9s %10s\n' "$player" "$hand" "$bench_mean" "$bench_worst" "$still" "$random" |
    tee -a "$rows"
done
awk '{for (i = 2; i <= 6; ++i) s[i] += $i; n++}
     END {printf "%-48s %9.1f %9.1f %9.1f %9.1f %10.1f\n", "mean", s[2]/n, s[3]/n, s[4]/n, s[5]/n, s[6]/n}' "$rows"
