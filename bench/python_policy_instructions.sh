#!/usr/bin/env bash
# Instructions per env-step, counted by valgrind (callgrind) on one thread,
# of the ways bench/python_policies.py times: a measure that the machine's
# load does not change. Each figure is the difference between a run of 2K
# and one of K steps, divided by K, so start-up cancels out.
#   bench/python_policy_instructions.sh [K]     default 2000 (VecEnv: K / 100 steps of 4096)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
k=${1:-2000}
export PYTHONPATH="$root/build/python"
command -v valgrind >/dev/null || { echo "error: valgrind is not installed" >&2; exit 1; }

instructions() {  # python code with STEPS in it, steps
  valgrind --tool=callgrind --callgrind-out-file=/dev/null /usr/bin/python3 -c "STEPS = $2
import numpy as np, evoball
red, blue = evoball.bundled('red'), evoball.bundled('blue')
PUSH = (-1.0, 0.0)
$1" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

per_step() {  # name, code, steps, env-steps per step
  local one two
  one=$(instructions "$2" "$3")
  two=$(instructions "$2" $(($3 * 2)))
  awk -v name="$1" -v a="$one" -v b="$two" -v n="$3" -v m="${4:-1}" 'BEGIN {
    printf "%10.0f instructions per env-step   %s\n", (b - a) / (n * m), name }'
}

per_step "two genotypes, Match.run (all C++)" "evoball.Match(red, blue, 92).run(STEPS)" "$k"
per_step "genotype against a Python callable, a Python loop over Match.step" "
m = evoball.Match(red, lambda o: PUSH, 92)
for _ in range(STEPS): m.step()" "$k"
per_step "genotype against forces given to Match.step, a Python loop" "
m = evoball.Match(red, None, 92)
for _ in range(STEPS): m.step(blue_force=PUSH)" "$k"
per_step "VecEnv(4096), jobs=1" "
v = evoball.VecEnv(4096, opponent=red, jobs=1); v.reset(seed=1)
a = np.tile(PUSH, (4096, 1))
for _ in range(STEPS): v.step(a)" $((k / 100)) 4096

# The genotype side's own cost: instructions inside GenotypeController::decide
# for the same match (the bundled pair, clock 92, 2K against K frames) in
# evoball-run and in a Python Match stepped frame by frame, with each engine.
decide_instructions() {  # engine, frames, program...
  local engine=$1 frames=$2; shift 2
  EVOBALL_DECISIONS=$engine valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    --toggle-collect='evoball::GenotypeController::decide*' "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
small=$((k / 40))  # the bundled pair's first goal at clock 92 comes after 100 frames
for engine in compiled interpreted; do
  for where in run python; do
    counts=()
    for frames in $small $((small * 2)); do
      if [ $where = run ]; then
        counts+=("$(decide_instructions $engine $frames "$root/build/bin/evoball-run" \
          --red "$root/genotypes/red.txt" --blue "$root/genotypes/blue.txt" --steps $frames --clock 92)")
      else
        counts+=("$(decide_instructions $engine $frames /usr/bin/python3 -c "import evoball
m = evoball.Match(evoball.bundled('red'), evoball.bundled('blue'), 92)
for _ in range($frames): m.step()")")
      fi
    done
    awk -v e=$engine -v w=$where -v a="${counts[0]}" -v b="${counts[1]}" -v n=$small 'BEGIN {
      printf "%10.1f instructions per decision   %s decisions, %s\n", (b - a) / (2 * n), e,
        (w == "run" ? "evoball-run" : "a Python Match stepped frame by frame") }'
  done
done
