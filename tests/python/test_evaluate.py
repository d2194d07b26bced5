"""Many matches at once: evaluate and play against stepped matches, the
tally tool, and themselves at other job counts."""

import threading
import time

import numpy as np
import pytest

from conftest import PANEL, run_tool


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


def test_the_interpreter_runs_while_matches_play(evoball, panel):
    pairs = [(panel[0], panel[1])] * 400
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
    assert span["end"] - ran_at > 0.1, "the matches held the interpreter's lock"


@pytest.mark.parametrize("call, error", [
    (lambda e, g: e.evaluate([(g, g)], -1, [1]), ValueError),
    (lambda e, g: e.evaluate([(g, g)], 1.5, [1]), TypeError),
    (lambda e, g: e.evaluate([(g, g)], 10, [-1]), ValueError),
    (lambda e, g: e.evaluate([(g, g)], 10, [2 ** 32]), ValueError),
    (lambda e, g: e.evaluate([(g, g)], 10, [1.0]), ValueError),
    (lambda e, g: e.evaluate([(g, g)], 10, [[1, 2]]), ValueError),
    (lambda e, g: e.evaluate([(g, g)], 10, 5), ValueError),
    (lambda e, g: e.evaluate([(g, g)], 10, [1], jobs=0), ValueError),
    (lambda e, g: e.evaluate([(g, g)], 10, [1], jobs=-2), ValueError),
    (lambda e, g: e.evaluate([(g, g, g)], 10, [1]), ValueError),
    (lambda e, g: e.evaluate([g], 10, [1]), ValueError),
    (lambda e, g: e.evaluate([(g, g.bits)], 10, [1]), TypeError),
    (lambda e, g: e.evaluate(g, 10, [1]), TypeError),
    (lambda e, g: e.play(g, g, -1, 1), ValueError),
    (lambda e, g: e.play(g, g, 10, 2 ** 32), ValueError),
    (lambda e, g: e.play(g, str(g), 10, 1), TypeError),
    (lambda e, g: e.tally_clocks(-1, 3), ValueError),
    (lambda e, g: e.tally_clocks(1, -3), ValueError),
])
def test_bad_arguments_raise(evoball, panel, call, error):
    with pytest.raises(error):
        call(evoball, panel[0])


def test_empty_work_gives_empty_arrays(evoball, panel):
    assert evoball.evaluate([], 10, [1, 2]).shape == (0, 2, 2)
    assert evoball.evaluate([(panel[0], panel[1])], 10, []).shape == (1, 0, 2)
