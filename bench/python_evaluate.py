#!/usr/bin/python3
"""Matches per second through evoball.evaluate against evoball-tally on the
same work, and what the binding adds to each match.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_evaluate.py [--matches N] [--runs R]

For each pair, evoball-tally plays PLAYER against OPPONENT on both sides at
N hashed clocks (2N matches) with --jobs 1 and with every core; evaluate
plays the same 2N matches at 1 job and at every core, and play() plays them
one call each. The binding's overhead per match is its time above
evoball-tally's at the same job count, given as a share of one full
3000-frame match on one thread. Times are the best of R runs, taken in turns. The goal
totals are checked against the tool's.
"""

import argparse
import os
import pathlib
import re
import subprocess
import time

import evoball

ROOT = pathlib.Path(__file__).resolve().parent.parent
PANEL = ROOT / "genotypes" / "panel"
STEPS = 3000
# A pair of players whose matches run all 3000 frames (the zero genotype
# stands still and the other rarely scores), and one whose first rally is
# short, so that most frames are replayed.
PAIRS = [("zero", "random-1000001"), ("hand-made-red", "hand-made-blue")]

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--matches", type=int, default=1000, help="clocks per side (N)")
parser.add_argument("--runs", type=int, default=3)
# The tool of the default build, wherever that build puts its programs.
TALLY = next((path for path in (ROOT / "build" / "bin" / "evoball-tally",
                                ROOT / "build" / "tools" / "tally" / "evoball-tally")
              if path.exists()), ROOT / "build" / "bin" / "evoball-tally")
parser.add_argument("--tally", default=TALLY, help="the evoball-tally to compare with")
options = parser.parse_args()


def best_times(actions):
    """Best time of each action over the runs, the actions taking turns so
    that a change in the machine's load falls on all of them alike."""
    best = [float("inf")] * len(actions)
    results = [None] * len(actions)
    for _ in range(options.runs):
        for i, action in enumerate(actions):
            start = time.perf_counter()
            results[i] = action()
            best[i] = min(best[i], time.perf_counter() - start)
    return best, results


def tally(player, opponent, jobs):
    command = [str(options.tally), PANEL / f"{player}.txt", PANEL / f"{opponent}.txt",
               "--matches", str(options.matches), "--steps", str(STEPS), "--jobs", str(jobs)]
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def goal_totals(text):
    return [tuple(map(int, m)) for m in re.findall(r"goals (\d+):(\d+)", text)]


cores = os.cpu_count()
print(f"{STEPS} frames per match, {2 * options.matches} matches per pair, best of "
      f"{options.runs}; {cores} cores")

# A match of no frames: what a call costs besides playing, the building of
# the two controllers and the kick-off included.
zero = evoball.Genotype.from_file(PANEL / "zero.txt")
(empty,), _ = best_times([lambda: [evoball.play(zero, zero, 0, c) for c in range(100000)]])
print(f"play with 0 frames: {empty / 100000 * 1e6:.2f} us per call")
full_match = None
for player, opponent in PAIRS:
    a, b = (evoball.Genotype.from_file(PANEL / f"{n}.txt") for n in (player, opponent))
    pairs = [(a, b), (b, a)]
    clocks = evoball.tally_clocks(1, options.matches)
    count = 2 * options.matches

    (tool_one, tool_all, one, every, calls), (printed, _, goals, _, _) = best_times([
        lambda: tally(player, opponent, 1),
        lambda: tally(player, opponent, cores),
        lambda: evoball.evaluate(pairs, STEPS, clocks, jobs=1),
        lambda: evoball.evaluate(pairs, STEPS, clocks, jobs=cores),
        lambda: [evoball.play(r, u, STEPS, int(c)) for r, u in pairs for c in clocks]])
    ours = [(int(goals[0, :, 0].sum()), int(goals[0, :, 1].sum())),
            (int(goals[1, :, 1].sum()), int(goals[1, :, 0].sum()))]
    assert ours == goal_totals(printed), (ours, printed)

    full_match = full_match or tool_one / count
    print(f"\n{player} against {opponent}: evoball-tally --jobs 1 takes "
          f"{tool_one / count * 1e6:.0f} us per match")
    for name, seconds, reference in (
            ("evoball-tally --jobs 1", tool_one, None), ("evaluate, jobs=1", one, tool_one),
            ("play, one call per match", calls, tool_one),
            (f"evoball-tally --jobs {cores}", tool_all, None),
            (f"evaluate, jobs={cores}", every, tool_all)):
        print(f"  {name:<26} {count / seconds:9.0f} matches/s", end="")
        if reference:
            overhead = (seconds - reference) / count
            print(f"   overhead {overhead * 1e6:+6.1f} us per match "
                  f"= {100 * overhead / full_match:+.2f} % of a full match", end="")
        print()
