"""A match stepped from Python against evoball-run's trace of the same match."""

import struct

import numpy as np
import pytest

from conftest import GOLDEN_BLUE, GOLDEN_CLOCK, GOLDEN_RED, PANEL, hex_of, run_trace

# (red source, blue source, clock, frames): sources as evoball-run takes them.
MATCHES = [
    (GOLDEN_RED, GOLDEN_BLUE, GOLDEN_CLOCK, 5000),  # six goals at the right edge
    (PANEL / "hand-made-red.txt", PANEL / "hand-made-blue.txt", 31, 3000),
    ("random", PANEL / "random-1000002.txt", 4294967295, 2000),
    (PANEL / "zero.txt", "random", 0, 1500),
]


def genotype(evoball, source, clock):
    if source == "random":
        return evoball.Genotype.random(clock)
    return evoball.Genotype.from_file(source)


@pytest.fixture(params=MATCHES, ids=lambda m: f"clock{m[2]}")
def traced(request, evoball, tmp_path):
    red, blue, clock, frames = request.param
    columns, rows = run_trace(red, blue, clock, frames, tmp_path)
    assert columns == list(evoball.STATE_COLUMNS)
    return genotype(evoball, red, clock), genotype(evoball, blue, clock), clock, rows


def test_every_step_equals_the_trace_bit_for_bit(evoball, traced):
    red, blue, clock, rows = traced
    match = evoball.Match(red, blue, clock)
    assert hex_of(match.state()) == hex_of(rows[0][2])
    for step, result, values in rows[1:]:
        assert match.step() == result, f"step {step}"
        assert hex_of(match.state()) == hex_of(values), f"step {step}"
        assert match.steps == step
    goals = [sum(1 for _, r, _ in rows if r == side) for side in (evoball.LEFT_GOAL,
                                                                   evoball.RIGHT_GOAL)]
    assert match.score == tuple(goals)


def test_a_ticking_clock_is_evoball_runs_clock_from(evoball, tmp_path):
    """Match(..., ticking=True) plays evoball-run --clock-from's match bit for bit."""
    red, blue = PANEL / "hand-made-red.txt", PANEL / "hand-made-blue.txt"
    columns, rows = run_trace(red, blue, 1, 2000, tmp_path, "--clock-from")
    match = evoball.Match(genotype(evoball, red, 1), genotype(evoball, blue, 1), 1, ticking=True)
    for step, result, values in rows[1:]:
        assert match.step() == result, f"step {step}"
        assert hex_of(match.state()) == hex_of(values), f"step {step}"
    assert sum(match.score) >= 2, "the compared stretch should hold kick-offs after goals"


def test_the_golden_match_scores(evoball, golden):
    """The golden match must score, or the goal rows below test nothing."""
    match = evoball.Match(*golden, GOLDEN_CLOCK)
    results = [match.step() for _ in range(5000)]
    assert results.count(evoball.RIGHT_GOAL) == 6 and match.score == (0, 6)


def test_the_state_after_a_goal_is_the_kick_off(evoball, golden, tmp_path):
    _, rows = run_trace(GOLDEN_RED, GOLDEN_BLUE, GOLDEN_CLOCK, 900, tmp_path)
    goal = next(step for step, result, _ in rows if result != evoball.PLAY_ON)
    match = evoball.Match(*golden, GOLDEN_CLOCK)
    for _ in range(goal):
        match.step()
    # state() is the goal's row, ball over the line; the next step starts
    # from the kick-off, which is row 0 again with the clock fixed.
    assert hex_of(match.state()) == hex_of(rows[goal][2])
    assert hex_of(match.get_state()) == hex_of(rows[0][2])


def fnv1a_of_states(states):
    """FNV-1a over the bytes of every double, as the core's golden test hashes."""
    value = 0xCBF29CE484222325
    for data in states:
        for byte in data:
            value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def test_get_state_hashes_to_the_cores_golden_value(evoball, golden):
    # The core's golden test hashes ball, red and blue (position, velocity,
    # mass) and both forces after every frame; the masses are the match's.
    match = evoball.Match(*golden, GOLDEN_CLOCK)
    states = []
    for _ in range(5000):
        match.step()
        s = match.get_state()
        states.append(struct.pack("<5d5d5d4d", *s[0:4], 0.5, *s[4:8], 1.0, *s[8:12], 1.0,
                                  *s[12:16]))
    assert fnv1a_of_states(states) == 3017819198918368499


@pytest.mark.parametrize("start", [1, 400, 800, 802, 2500])
def test_set_state_from_a_trace_row_continues_as_the_trace(evoball, golden, tmp_path, start):
    _, rows = run_trace(GOLDEN_RED, GOLDEN_BLUE, GOLDEN_CLOCK, 3000, tmp_path)
    step, result, values = rows[start]
    assert result == evoball.PLAY_ON, "a goal row is followed by the kick-off instead"
    # A match some frames into its first rally: what it held before the
    # state is set must not matter.
    match = evoball.Match(*golden, GOLDEN_CLOCK)
    for _ in range(17):
        match.step()
    match.set_state(np.array(values))
    assert hex_of(match.state()) == hex_of(values)
    for step, result, values in rows[start + 1:start + 600]:
        assert match.step() == result, f"step {step}"
        assert hex_of(match.state()) == hex_of(values), f"step {step}"


def test_set_state_keeps_every_bit_and_the_counters(evoball, golden):
    match = evoball.Match(*golden, 5)
    for _ in range(10):
        match.step()
    unusual = [-0.0, -1.7976931348623157e308, -5e-324, 5e-324, 1.7976931348623157e308, -1.5,
               2.0 ** -1074 * 3, 1e-300, 0.1, -0.0, 99.99999999999999, 1.0, 3.0, 4.0,
               2.0 ** -1022, 7.0]
    match.set_state(unusual)
    assert [struct.pack("<d", v) for v in match.get_state()] == \
        [struct.pack("<d", v) for v in unusual]
    assert match.steps == 10 and match.score == (0, 0)


@pytest.mark.parametrize("clock, error", [
    (-1, ValueError), (2 ** 32, ValueError), (2 ** 70, ValueError), (1.0, TypeError),
    ("777", TypeError), (None, TypeError),
])
def test_a_bad_clock_is_refused(evoball, golden, clock, error):
    with pytest.raises(error):
        evoball.Match(*golden, clock)


def test_sides_must_be_genotypes(evoball, golden):
    with pytest.raises(TypeError, match="red must be an evoball.Genotype"):
        evoball.Match(golden[0].bits, golden[1], 1)
    with pytest.raises(TypeError, match="blue must be an evoball.Genotype"):
        evoball.Match(golden[0], str(golden[1]), 1)


def test_a_numpy_clock_is_a_clock(evoball, golden):
    a = evoball.Match(*golden, np.uint32(4294967295))
    b = evoball.Match(*golden, 4294967295)
    assert hex_of(a.state()) == hex_of(b.state())
