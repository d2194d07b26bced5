"""The examples run to their end, and what they report is true."""

import os
import re
import subprocess
import sys

import numpy as np

from conftest import PANEL, SOURCE


def run_example(*arguments):
    done = subprocess.run([sys.executable, SOURCE / "examples" / "deap_evolve.py", *arguments],
                          capture_output=True, text=True, env=os.environ)
    assert done.returncode == 0, done.stderr
    return done.stdout


def without_timing(text):
    return re.sub(r"in [0-9.]+ s", "in _ s", text)


def test_the_example_evolves_and_reports_its_champion_truly(evoball, tmp_path):
    saved = tmp_path / "champion.txt"
    arguments = ["--generations", "3", "--population", "10", "--steps", "1500", "--clocks",
                 "2", "--seed", "7", "--save", str(saved)]
    printed = run_example(*arguments)
    lines = printed.splitlines()
    assert lines[0].split() == ["gen", "matches", "best", "mean", "worst"]
    assert [line.split()[0] for line in lines[1:5]] == ["0", "1", "2", "3"]
    # Generation 0 plays all ten individuals: 6 opponents, 2 sides, 2 clocks.
    assert lines[1].split()[1] == str(10 * 6 * 2 * 2)

    champion = evoball.Genotype.from_file(saved)
    panel = [evoball.Genotype.from_file(p) for p in sorted(PANEL.glob("*.txt"))]
    clocks = evoball.tally_clocks(7, 2)
    as_red = evoball.evaluate([(champion, other) for other in panel], 1500, clocks)
    as_blue = evoball.evaluate([(other, champion) for other in panel], 1500, clocks)
    difference = (as_red[..., 0].sum() - as_red[..., 1].sum() + as_blue[..., 1].sum()
                  - as_blue[..., 0].sum())
    best = int(re.search(r"best goal difference ([+-]\d+)", printed).group(1))
    assert best == difference == max(int(line.split()[2]) for line in lines[1:5])

    assert without_timing(run_example(*arguments)) == without_timing(printed)


def test_the_numpy_example_trains_and_saves_what_it_says(evoball, tmp_path):
    done = subprocess.run(
        [sys.executable, SOURCE / "examples" / "numpy_policy.py", "--generations", "2",
         "--directions", "2", "--envs", "1", "--steps", "60", "--clocks", "1", "--jobs", "2",
         "--out", tmp_path], capture_output=True, text=True, env=os.environ)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[2].split() == ["gen", "fitness", "goals_for", "goals_against", "seconds"]
    assert [line.split()[0] for line in lines[3:5]] == ["0", "1"]
    weights = np.load(tmp_path / "weights.npz")
    assert weights["theta"].shape == (128 * 16 + 16 + 16 * 2 + 2,)
    trace = (tmp_path / "match.csv").read_text().splitlines()
    assert trace[0].startswith("step,result,ball_x") and len(trace) == 3002
    curve = (tmp_path / "curve.csv").read_text().splitlines()
    assert curve[0] == "generation,fitness,goals_for,goals_against" and len(curve) == 3
