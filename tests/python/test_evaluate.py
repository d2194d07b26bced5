"""Many matches at once: evaluate and play against stepped matches, the
tally tool, and themselves at other job counts."""

import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

from conftest import GOLDEN_BLUE, GOLDEN_RED, PANEL, SOURCE, run_tool


@pytest.fixture
def panel(evoball):
    return [evoball.Genotype.from_file(p) for p in sorted(PANEL.glob("*.txt"))]


@pytest.fixture
def all_pairs(panel):
    return [(red, blue) for red in panel for blue in panel]


CLOCKS = [0, 1, 777, 123456789, 4294967295]


def test_results_do_not_depend_on_jobs(evoball, all_pairs):
    one = evoball.evaluate(all_pairs, 3000, CLOCKS, jobs=1)
    assert one.dtype == np.int32 and one.shape == (len(all_pairs), len(CLOCKS), 2)
    assert one.sum() > 0, "some panel matches must score, or the comparison says little"
    for jobs in (4, None):
        assert np.array_equal(evoball.evaluate(all_pairs, 3000, CLOCKS, jobs=jobs), one)


@pytest.mark.parametrize("steps", [0, 1, 802, 2000])
def test_each_result_is_the_score_of_the_stepped_match(evoball, panel, steps):
    pairs = [(panel[0], panel[1]), (panel[1], panel[0]), (panel[3], panel[2])]
    goals = evoball.evaluate(pairs, steps, CLOCKS[:3], jobs=3)
    for p, (red, blue) in enumerate(pairs):
        for c, clock in enumerate(CLOCKS[:3]):
            match = evoball.Match(red, blue, clock)
            for _ in range(steps):
                match.step()
            assert tuple(goals[p, c]) == match.score == evoball.play(red, blue, steps, clock)


def test_a_genotype_may_appear_in_many_pairs_and_on_both_sides(evoball, panel):
    a, b = panel[0], panel[1]
    copy = evoball.Genotype(a.bits)
    goals = evoball.evaluate([(a, b), (copy, b), (b, a), (a, a)], 3000, [777], jobs=2)
    assert np.array_equal(goals[0], goals[1])
    assert tuple(goals[2, 0]) == evoball.play(b, a, 3000, 777)
    assert tuple(goals[3, 0]) == evoball.play(a, a, 3000, 777)


def test_pairs_from_a_generator_that_makes_their_genotypes_as_it_goes(evoball):
    # Each genotype is freed once its pair is read, so the next one is often
    # made at the same address.
    red = evoball.Genotype.from_file(SOURCE / "genotypes" / "red.txt")
    texts = [str(evoball.Genotype.random(seed)) for seed in range(50)]
    made = evoball.evaluate(((evoball.Genotype(t), red) for t in texts), 3000, [1])
    kept = evoball.evaluate([(evoball.Genotype(t), red) for t in texts], 3000, [1])
    assert len(np.unique(kept[:, 0, 1])) > 1, "the genotypes must score differently"
    assert np.array_equal(made, kept)


def tally_lines(evoball, player, opponent, matches, steps, seed):
    """What evoball-tally prints, worked out from evaluate's goals."""
    clocks = evoball.tally_clocks(seed, matches)
    goals = evoball.evaluate([(player, opponent), (opponent, player)], steps, clocks)
    lines = []
    for side, (own, other) in (("as red", (0, 1)), ("as blue", (1, 0))):
        g = goals[0 if side == "as red" else 1]
        scored, conceded = g[:, own], g[:, other]
        lines.append(f"{side:<8} wins {np.sum(scored > conceded):3d}  "
                     f"draws {np.sum(scored == conceded):3d}  "
                     f"losses {np.sum(scored < conceded):3d}  "
                     f"goals {scored.sum()}:{conceded.sum()}")
    return lines


@pytest.mark.parametrize("player, opponent, matches, seed", [
    ("hand-made-red.txt", "hand-made-blue.txt", 40, 1),
    ("random-1000001.txt", "hand-made-red.txt", 25, 18446744073709551615),
])
def test_tally_clocks_and_evaluate_count_what_evoball_tally_counts(evoball, player, opponent,
                                                                   matches, seed):
    printed = run_tool("tally", PANEL / player, PANEL / opponent, "--matches", matches,
                       "--steps", 3000, "--clock-seed", seed)
    a, b = (evoball.Genotype.from_file(PANEL / name) for name in (player, opponent))
    assert printed.splitlines() == tally_lines(evoball, a, b, matches, 3000, seed)


# The batch plays for about a second: the main thread, asleep for a
# twentieth of that, runs again before it ends unless the matches hold the
# interpreter's lock, in which case it can run only after.
def test_the_interpreter_runs_while_matches_play(evoball, panel):
    pairs = [(panel[0], panel[1])] * 2000
    span = {}

    def play_long():
        span["start"] = time.perf_counter()
        evoball.evaluate(pairs, 100000, [1, 2, 3], jobs=1)
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=play_long)
    worker.start()
    while "start" not in span:
        time.sleep(0.001)
    time.sleep(0.05)
    ran_at = time.perf_counter()
    worker.join()
    assert ran_at < span["end"], "the matches held the interpreter's lock"


# Run in a process of its own: it lets the process start only two more
# threads (as the user nobody when run by root, since the limit does not bind
# root), then asks for eight workers.
THREADS_REFUSED = """
import os, resource
import evoball

def tasks_of(uid):
    count = 0
    for name in filter(str.isdigit, os.listdir("/proc")):
        try:
            status = open(f"/proc/{name}/status").read().splitlines()
        except OSError:
            continue
        fields = dict(line.split(":", 1) for line in status if ":" in line)
        if int(fields["Uid"].split()[0]) == uid:
            count += int(fields["Threads"])
    return count

if os.geteuid() == 0:
    os.setuid(65534)
allowed = tasks_of(os.getuid()) + 2
resource.setrlimit(resource.RLIMIT_NPROC, (allowed, allowed))
g = evoball.Genotype.random(1)
try:
    evoball.evaluate([(g, g)] * 64, 100, [1], jobs=8)
    print("played")
except RuntimeError as refused:
    print(refused)
print(evoball.evaluate([(g, g)], 100, [1], jobs=1).tolist())
"""


def test_threads_the_system_refuses_raise_runtime_error(evoball):
    done = subprocess.run([sys.executable, "-c", THREADS_REFUSED], capture_output=True, text=True,
                          env=os.environ)
    assert done.returncode == 0, done.stderr
    refused, afterwards = done.stdout.splitlines()
    assert refused.startswith("cannot start worker thread "), refused
    g = evoball.Genotype.random(1)
    assert afterwards == str(evoball.evaluate([(g, g)], 100, [1]).tolist())


# Each starts work that would take far longer than the test waits for it to
# end: many long matches, one match whose first rally repeats for 10^12
# frames (about a quarter of an hour of replaying), one of 10^12 frames
# without a goal (days of play), through evaluate and play.
INTERRUPTED = {
    "evaluate many matches": "evoball.evaluate([goalless] * 10**6, 30000, [0], jobs=2)",
    "evaluate one replayed rally": "evoball.evaluate([scoring], 10**12, [777], jobs=2)",
    "evaluate one goalless match": "evoball.evaluate([goalless], 10**12, [777], jobs=2)",
    "play one replayed rally": "evoball.play(*scoring, 10**12, 777)",
    "play one goalless match": "evoball.play(*goalless, 10**12, 777)",
}

INTERRUPTED_CHILD = """
import sys
import evoball
red, blue, zero, work = sys.argv[1:]
scoring = (evoball.Genotype.from_file(red), evoball.Genotype.from_file(blue))
goalless = (evoball.Genotype.from_file(zero), evoball.Genotype.from_file(zero))
print("playing", flush=True)
exec(work)
"""


@pytest.mark.parametrize("work", INTERRUPTED.values(), ids=INTERRUPTED.keys())
def test_ctrl_c_ends_the_matches_in_play_with_keyboard_interrupt(work):
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED_CHILD, GOLDEN_RED, GOLDEN_BLUE,
                              PANEL / "zero.txt", work],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             env=os.environ)
    try:
        assert child.stdout.readline() == "playing\n"
        time.sleep(1)  # well inside the work
        child.send_signal(signal.SIGINT)
        # Stopping takes a tenth of a second of play: 30 s hold on a machine
        # ten times as busy, in every build.
        _, errors = child.communicate(timeout=30)
    finally:
        child.kill()
        child.wait()
    assert child.returncode != 0 and "KeyboardInterrupt" in errors, errors


def test_empty_work_gives_empty_arrays(evoball, panel):
    assert evoball.evaluate([], 10, [1, 2]).shape == (0, 2, 2)
    assert evoball.evaluate([(panel[0], panel[1])], 10, []).shape == (1, 0, 2)
