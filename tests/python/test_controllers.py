"""Any controller on either side of a Match: what a side perceives, forces
given to step, Python policies, whole runs and trace files, each against
evoball-run's trace of the same match."""

import math

import numpy as np
import pytest

from conftest import GOLDEN_BLUE, GOLDEN_CLOCK, GOLDEN_RED, PANEL, hex_of, run_tool, run_trace

# (red file, blue file, clock, frames): a match with goals and one without.
MATCHES = [
    (GOLDEN_RED, GOLDEN_BLUE, GOLDEN_CLOCK, 2000),
    (PANEL / "hand-made-red.txt", PANEL / "hand-made-blue.txt", 31, 1500),
    (PANEL / "random-1000001.txt", PANEL / "random-1000003.txt", 4294967295, 1000),
]
WIDTH = HEIGHT = 100.0  # the default field


def trace_array(rows):
    return np.array([[step, result, *values] for step, result, values in rows])


def bits_of(array):
    return np.ascontiguousarray(array, dtype=np.float64).view(np.uint64)


@pytest.fixture(params=MATCHES, ids=lambda m: f"clock{m[2]}")
def traced(request, evoball, tmp_path):
    red, blue, clock, frames = request.param
    _, rows = run_trace(red, blue, clock, frames, tmp_path)
    return (evoball.Genotype.from_file(red), evoball.Genotype.from_file(blue), clock,
            trace_array(rows))


@pytest.mark.parametrize("side", ["red", "blue"])
def test_a_policy_deciding_from_the_observation_plays_the_genotype_s_match(evoball, traced,
                                                                           side):
    # The genotype's rules, run in the reference way on what observation()
    # gives, steer the side: every row equals the genotype controller's
    # match, so every direction entry and feature its rules read has its
    # bits and the force convention is the controller's.
    red, blue, clock, rows = traced
    genotype = red if side == "red" else blue
    policy = genotype.decide
    match = evoball.Match(policy if side == "red" else red, policy if side == "blue" else blue,
                          clock)
    played = match.run(len(rows) - 1)
    assert np.array_equal(bits_of(played), bits_of(rows[1:]))
    assert np.array_equal(bits_of(match.trace()), bits_of(rows))


@pytest.mark.parametrize("side", ["red", "blue"])
def test_forces_given_to_step_play_the_genotype_s_match(evoball, traced, side):
    red, blue, clock, rows = traced
    genotype = red if side == "red" else blue
    match = evoball.Match(None if side == "red" else red, None if side == "blue" else blue,
                          clock)
    for row in rows[1:]:
        force = genotype.decide(match.observation(side))
        assert match.step(**{f"{side}_force": force}) == row[1]
        assert hex_of(match.state()) == hex_of(row[2:])


def reference_features(seen):
    """The 128 features from the bodies in the side's view, computed here
    with the game's operations in the game's order."""
    s, b, o = seen["self"], seen["ball"], seen["opponent"]
    centre = (WIDTH * 0.5, HEIGHT * 0.5)

    def at(body):
        return (body[0], body[1])

    def speed(body):
        return (body[2], body[3])

    def minus(p, q):
        return (p[0] - q[0], p[1] - q[1])

    d = [(1.0, 0.0), (0.0, 1.0), (1.0, 1.0), (1.0, -1.0),
         minus(at(s), centre), minus(centre, at(o)), minus(centre, at(b)), minus(at(b), at(s)),
         minus(at(b), at(o)), minus(at(s), at(o)), speed(s), speed(o), speed(b),
         minus(speed(s), speed(b)), minus(speed(s), speed(o)), minus(speed(o), speed(b))]
    features = [math.sqrt(x * x + y * y) for x, y in d[4:]]
    for body in (s, o, b):
        features += [body[1], HEIGHT - body[1], body[0], WIDTH - body[0]]
    features += [d[i][0] * d[j][0] + d[i][1] * d[j][1]
                 for i in range(4, 16) for j in range(i + 1, 16) if (i, j) != (9, 15)]
    features += [c for entry in d[4:] for c in entry]
    w, h = WIDTH, HEIGHT
    features += [5 * w, 5 * h, 3 * w, 3 * h, 0.3 * w, 0.3 * h, 0.1 * w, 0.1 * h, 0.03 * w,
                 0.03 * h, 0.01 * w, 0.01 * h, w * h, w / h, 0.0]
    return np.array(d), np.array(features)


def test_every_observation_of_a_match_is_the_game_s_definition(evoball, traced):
    red, blue, clock, rows = traced
    match = evoball.Match(red, blue, clock)
    for _ in range(len(rows) - 1):
        state = match.get_state()
        for side, self_at, other_at in (("red", 4, 8), ("blue", 8, 4)):
            seen = match.observation(side)
            assert all(v.dtype == np.float64 for v in seen.values())
            # The raw bodies: blue sees x mirrored and vx negated.
            for name, at in (("ball", 0), ("self", self_at), ("opponent", other_at)):
                x, y, vx, vy = state[at:at + 4]
                expected = [x, y, vx, vy] if side == "red" else [WIDTH - x, y, -vx, vy]
                assert hex_of(seen[name]) == hex_of(expected)
            directions, features = reference_features(seen)
            assert np.array_equal(bits_of(seen["directions"]), bits_of(directions))
            assert np.array_equal(bits_of(seen["features"]), bits_of(features))
        match.step()


def test_write_trace_writes_evoball_run_s_file(evoball, golden, tmp_path):
    run_tool("run", "--red", GOLDEN_RED, "--blue", GOLDEN_BLUE, "--clock", GOLDEN_CLOCK,
             "--steps", 1200, "--trace", tmp_path / "tool.csv")
    match = evoball.Match(golden[0].decide, golden[1], GOLDEN_CLOCK)
    match.run(700)
    for _ in range(500):
        match.step()
    match.write_trace(tmp_path / "python.csv")
    assert (tmp_path / "python.csv").read_bytes() == (tmp_path / "tool.csv").read_bytes()


def test_run_until_goal_stops_after_the_first_goal(evoball, golden):
    match = evoball.Match(*golden, GOLDEN_CLOCK)
    rows = match.run(5000, until_goal=True)
    assert list(rows[:-1, 1]) == [evoball.PLAY_ON] * (len(rows) - 1)
    assert rows[-1, 1] == evoball.RIGHT_GOAL and match.score == (0, 1)
    assert match.steps == len(rows) == rows[-1, 0]
    assert tuple(evoball.TRACE_COLUMNS) == ("step", "result", *evoball.STATE_COLUMNS)


@pytest.mark.parametrize("force", [(0.0, 0.0), (3.0, -4.0), (1e-3, 0.0), (-7.0, 2.5)])
def test_a_given_force_is_scaled_to_the_maximum_force_in_the_side_s_view(evoball, golden,
                                                                        force):
    match = evoball.Match(None, None, 5)
    match.step(red_force=force, blue_force=force)
    state = match.state()
    x, y = force
    length = math.sqrt(x * x + y * y)
    scaled = (0.0, 0.0) if length == 0 else ((x / length) * 10.0, (y / length) * 10.0)
    assert hex_of(state[12:14]) == hex_of(scaled)
    # Blue's own view is mirrored: its x points the other way on the field.
    assert hex_of(state[14:16]) == hex_of((-scaled[0] if length else -0.0, scaled[1]))


def test_a_policy_sees_what_observation_gives_before_its_step(evoball, golden):
    seen = []

    def policy(observation):
        seen.append(observation)
        return (1.0, 0.0)

    match = evoball.Match(golden[0], policy, GOLDEN_CLOCK)
    expected = match.observation("blue")
    match.step()
    assert len(seen) == 1
    # A policy may read its match while it decides (the step has not moved it).
    scores = []
    reader = evoball.Match(golden[0], lambda o: scores.append(reader.score) or (1.0, 0.0), 1)
    reader.run(3)
    assert scores == [(0, 0)] * 3
    assert all(hex_of(seen[0][k].ravel()) == hex_of(expected[k].ravel()) for k in expected)
