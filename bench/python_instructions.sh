#!/usr/bin/env bash
# Instructions per match, counted by valgrind (callgrind), of evoball-tally
# and of the Python module's evaluate and play on the same matches: a
# measure of what the binding adds that does not depend on the machine's
# load. Each figure is the difference between 2N + 2 matches and 2 matches,
# divided by 2N, so start-up and reading the genotypes cancel out.
#   bench/python_instructions.sh [N]     N clocks per side, default 200
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
clocks=${1:-200}
tally="$root/build/bin/evoball-tally"
export PYTHONPATH="$root/build/python"
panel="$root/genotypes/panel"
command -v valgrind >/dev/null || { echo "error: valgrind is not installed" >&2; exit 1; }
[ -x "$tally" ] || { echo "error: no $tally (build it first)" >&2; exit 1; }

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

# The same 2 x M matches as `evoball-tally zero random-1000001 --matches M`.
python_matches() {  # M, evaluate|play
  instructions /usr/bin/python3 -c "
import evoball
a, b = (evoball.Genotype.from_file('$panel/' + n + '.txt') for n in ('zero', 'random-1000001'))
clocks = evoball.tally_clocks(1, $1)
if '$2' == 'evaluate':
    evoball.evaluate([(a, b), (b, a)], 3000, clocks, jobs=1)
else:
    for red, blue in ((a, b), (b, a)):
        for clock in clocks:
            evoball.play(red, blue, 3000, int(clock))
"
}

per_match() {  # name, instructions at N + 1 clocks, at 1 clock
  awk -v name="$1" -v many="$2" -v one="$3" -v n="$clocks" -v base="${4:-0}" 'BEGIN {
    m = (many - one) / (2 * n)
    printf "%-28s %10.0f instructions per match", name, m
    if (base > 0) printf "   %+.2f %%", 100 * (m - base) / base
    printf "\n" }'
}

echo "zero against random-1000001, 3000 frames, $((2 * clocks)) matches, one thread"
t1=$(instructions "$tally" "$panel/zero.txt" "$panel/random-1000001.txt" --matches $((clocks + 1)) --jobs 1)
t0=$(instructions "$tally" "$panel/zero.txt" "$panel/random-1000001.txt" --matches 1 --jobs 1)
per_match "evoball-tally --jobs 1" "$t1" "$t0"
base=$(awk -v a="$t1" -v b="$t0" -v n="$clocks" 'BEGIN { print (a - b) / (2 * n) }')
per_match "evaluate, jobs=1" "$(python_matches $((clocks + 1)) evaluate)" \
  "$(python_matches 1 evaluate)" "$base"
per_match "play, one call per match" "$(python_matches $((clocks + 1)) play)" \
  "$(python_matches 1 play)" "$base"
