#!/bin/bash
# bench/evolve_targets.sh TALLY GENOTYPE... : for each genotype file, on clocks
# that no evolution run uses: its score in percent (wins + draws/2) over 800
# matches against the hand-made pair (--clock-seed 9001), its share of wins
# over 200 matches against the all-zero player (9002), and its share of wins
# over 400 matches against ten random genotypes that are not in the panel,
# those of the keyword "random" at the clock seconds 2000001 to 2000010 (9003).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: bench/evolve_targets.sh TALLY GENOTYPE..." >&2
  exit 2
fi
tally=$1
shift
panel=$(cd "$(dirname "$0")/../genotypes/panel" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/keyword_random.sh"
keyword_random_genotypes "$scratch" 2000001 2000010
for genotype in "$@"; do
  hand=$( ("$tally" "$genotype" "$panel/hand-made-red.txt" --matches 200 --clock-seed 9001
           "$tally" "$genotype" "$panel/hand-made-blue.txt" --matches 200 --clock-seed 9001) | score 1)
  still=$("$tally" "$genotype" "$panel/zero.txt" --matches 100 --clock-seed 9002 | score 0)
  random=$(for f in "$scratch"/random-*.txt; do "$tally" "$genotype" "$f" --matches 20 --clock-seed 9003; done | score 0)
  echo "$genotype: hand-made score $hand %, wins against all-zero $still %, against random $random %"
done
