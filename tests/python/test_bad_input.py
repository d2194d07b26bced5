"""Every call the module refuses, in one table: each raises its exception and
leaves the objects it was given as they were."""

import pickle
import struct
from types import SimpleNamespace

import numpy as np
import pytest

from conftest import GOLDEN_CLOCK

BARE = "__new__ without __init__ and holds nothing"


@pytest.fixture
def world(evoball, golden):
    """Two genotypes, a match some frames into play, and a genotype and a
    match made by __new__ alone."""
    match = evoball.Match(*golden, GOLDEN_CLOCK)
    for _ in range(10):
        match.step()
    return SimpleNamespace(red=golden[0], blue=golden[1], match=match,
                           bare_genotype=evoball.Genotype.__new__(evoball.Genotype),
                           bare_match=evoball.Match.__new__(evoball.Match))


def snapshot(world):
    """What the world's genotypes and match show, every double by its bits."""
    def bits(values):
        return [struct.pack("<d", v) for v in values]
    m = world.match
    return (str(world.red), str(world.blue), bits(m.state()), bits(m.get_state()), m.steps,
            m.score)


def with_value(state, k, value):
    state[k] = value
    return state


# (call on the module and the world, exception, a part of its message or None)
CASES = {
    "evaluate steps -1": (lambda e, w: e.evaluate([(w.red, w.blue)], -1, [1]), ValueError, None),
    "evaluate steps 1.5": (lambda e, w: e.evaluate([(w.red, w.blue)], 1.5, [1]), TypeError, None),
    "evaluate clock -1": (lambda e, w: e.evaluate([(w.red, w.blue)], 10, [-1]), ValueError, None),
    "evaluate clock 2**32": (lambda e, w: e.evaluate([(w.red, w.blue)], 10, [2 ** 32]),
                             ValueError, None),
    "evaluate clock 1.0": (lambda e, w: e.evaluate([(w.red, w.blue)], 10, [1.0]),
                           ValueError, None),
    "evaluate clocks 2-d": (lambda e, w: e.evaluate([(w.red, w.blue)], 10, [[1, 2]]),
                            ValueError, None),
    "evaluate clocks 5": (lambda e, w: e.evaluate([(w.red, w.blue)], 10, 5), ValueError, None),
    **{f"evaluate jobs {jobs}": (
           lambda e, w, jobs=jobs: e.evaluate([(w.red, w.blue)], 10, [1], jobs=jobs),
           ValueError, f"jobs must be a whole number from 1 to 1024, not {jobs}")
       for jobs in (0, -1, -2, 1025, 2 ** 64)},
    "evaluate triple": (lambda e, w: e.evaluate([(w.red, w.blue, w.red)], 10, [1]),
                        ValueError, None),
    "evaluate single": (lambda e, w: e.evaluate([w.red], 10, [1]), ValueError, None),
    "evaluate bits": (lambda e, w: e.evaluate([(w.red, w.blue.bits)], 10, [1]), TypeError,
                      "the blue side of a pair must be an evoball.Genotype"),
    "evaluate genotype": (lambda e, w: e.evaluate(w.red, 10, [1]), TypeError, None),
    "play steps -1": (lambda e, w: e.play(w.red, w.blue, -1, 1), ValueError,
                      "steps must be a whole number from 0 to 9223372036854775807, not -1"),
    "play clock 2**32": (lambda e, w: e.play(w.red, w.blue, 10, 2 ** 32), ValueError, None),
    "play text": (lambda e, w: e.play(w.red, str(w.blue), 10, 1), TypeError, None),
    "tally_clocks seed -1": (lambda e, w: e.tally_clocks(-1, 3), ValueError, None),
    "tally_clocks count -3": (lambda e, w: e.tally_clocks(1, -3), ValueError, None),

    "set_state 15": (lambda e, w: w.match.set_state([0.0] * 15), ValueError, None),
    "set_state 17": (lambda e, w: w.match.set_state([0.0] * 17), ValueError, None),
    "set_state nested": (lambda e, w: w.match.set_state([[0.0] * 16]), ValueError, None),
    "set_state 4x4": (lambda e, w: w.match.set_state(w.match.get_state().reshape(4, 4)),
                      ValueError, None),
    "set_state texts": (lambda e, w: w.match.set_state(["a"] * 16), ValueError, None),
    "set_state text": (lambda e, w: w.match.set_state("0" * 16), ValueError, None),
    "set_state None": (lambda e, w: w.match.set_state(None), ValueError, None),
    "set_state 3.0": (lambda e, w: w.match.set_state(3.0), ValueError, None),
    **{f"set_state {name} {value}": (lambda e, w, k=k, value=value: w.match.set_state(
           with_value(w.match.get_state(), k, value)), ValueError,
           f"a match state is 16 finite numbers, and {name} is {float(value)!r}")
       for k, name, value in [(0, "ball_x", float("nan")), (5, "red_y", float("inf")),
                              (11, "blue_vy", float("-inf")), (15, "blue_fy", -float("nan")),
                              (2, "ball_vx", np.float64("nan"))]},

    "bare genotype evaluate": (lambda e, w: e.evaluate([(w.bare_genotype, w.red)], 10, [1]),
                               TypeError, BARE),
    "bare genotype play": (lambda e, w: e.play(w.red, w.bare_genotype, 10, 1), TypeError, BARE),
    "bare genotype Match": (lambda e, w: e.Match(w.bare_genotype, w.blue, 1), TypeError, BARE),
    "bare genotype str": (lambda e, w: str(w.bare_genotype), TypeError, BARE),
    "bare genotype bits": (lambda e, w: w.bare_genotype.bits, TypeError, BARE),
    "bare genotype explain": (lambda e, w: w.bare_genotype.explain(), TypeError, BARE),
    "bare genotype ==": (lambda e, w: w.red == w.bare_genotype, TypeError, BARE),
    "bare genotype hash": (lambda e, w: hash(w.bare_genotype), TypeError, BARE),
    "bare genotype pickle": (lambda e, w: pickle.dumps(w.bare_genotype), TypeError, BARE),
    "bare match step": (lambda e, w: w.bare_match.step(), TypeError, BARE),
    "bare match state": (lambda e, w: w.bare_match.state(), TypeError, BARE),
    "bare match get_state": (lambda e, w: w.bare_match.get_state(), TypeError, BARE),
    "bare match set_state": (lambda e, w: w.bare_match.set_state(w.match.get_state()),
                             TypeError, BARE),
    "bare match score": (lambda e, w: w.bare_match.score, TypeError, BARE),
    "bare match steps": (lambda e, w: w.bare_match.steps, TypeError, BARE),
    **{f"pickle match protocol {p}": (lambda e, w, p=p: pickle.dumps(w.match, p), TypeError,
                                      "cannot pickle 'Match' object")
       for p in range(pickle.HIGHEST_PROTOCOL + 1)},
}


@pytest.mark.parametrize("call, error, message", CASES.values(), ids=CASES.keys())
def test_a_bad_call_raises_and_changes_nothing(evoball, world, call, error, message):
    before = snapshot(world)
    with pytest.raises(error) as raised:
        call(evoball, world)
    if message is not None:
        assert message in str(raised.value)
    assert snapshot(world) == before
