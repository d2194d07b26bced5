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
    given = evoball.Match(None, golden[1], GOLDEN_CLOCK)
    steered = evoball.Match(golden[0].decide, raising_policy, GOLDEN_CLOCK)
    for _ in range(3):
        given.step(red_force=(1.0, 0.5))
    env = evoball.Env(max_steps=100)
    env.reset(seed=3)
    env.step((1.0, 0.0))
    vec = evoball.VecEnv(3, max_steps=100, jobs=2)
    vec.reset(seed=4)
    vec.step(np.ones((3, 2)))
    closed_env, closed_vec = evoball.Env(), evoball.VecEnv(2, jobs=1)
    closed_env.close()
    closed_vec.close()
    parallel = evoball.ParallelEnv()
    parallel.reset(seed=1)
    return SimpleNamespace(red=golden[0], blue=golden[1], match=match, given=given,
                           steered=steered, env=env, vec=vec, parallel=parallel,
                           closed_env=closed_env, closed_vec=closed_vec,
                           seen=match.observation("red"),
                           bare_genotype=evoball.Genotype.__new__(evoball.Genotype),
                           bare_match=evoball.Match.__new__(evoball.Match))


class PolicyFailed(Exception):
    pass


def raising_policy(observation):
    raise PolicyFailed("the policy's own error")


def snapshot(world):
    """What the world's genotypes and match show, every double by its bits."""
    def bits(values):
        return [struct.pack("<d", v) for v in values]
    def of(m):
        return (bits(m.state()), bits(m.get_state()), m.steps, m.score, len(m.trace()))
    return (str(world.red), str(world.blue), of(world.match), of(world.given),
            of(world.steered), of(world.env.match), world.env.clock,
            world.vec.clocks().tolist(), of(world.parallel.match))


def with_value(state, k, value):
    state[k] = value
    return state


def self_using_match(evoball, world, use):
    """A match whose red policy uses the match it is deciding for."""
    match = None

    def policy(observation):
        {"steps": lambda: match.step(), "runs": lambda: match.run(1),
         "sets the state of": lambda: match.set_state(match.get_state())}[use]()
        return (1.0, 0.0)

    match = evoball.Match(policy, world.blue, 1)
    return match


def with_key(seen, key, value):
    seen = dict(seen)
    if value is None:
        del seen[key]
    else:
        seen[key] = value
    return seen


NAN, INF = float("nan"), float("inf")
# Forces that are not two finite numbers whose squares sum to a finite number.
BAD_FORCES = {"nan": (NAN, 0.0), "inf": (0.0, -INF), "three": (1.0, 2.0, 3.0), "one": (1.0,),
              "2x1": [[1.0], [2.0]], "text": "ab", "texts": ("a", "b"), "none inside": (None, 1.0),
              "object": object(), "huge": (1e200, 1e200)}

# (call on the module and the world, exception, a part of its message or None)
CASES = {
    "Match red 3": (lambda e, w: e.Match(3, w.blue, 1), TypeError,
                    "red must be an evoball.Genotype, a callable"),
    "Match blue text": (lambda e, w: e.Match(w.red, "1" * 570, 1), TypeError, "blue must be"),
    **{f"step red_force {name}": (lambda e, w, f=f: w.given.step(red_force=f), ValueError,
                                  "red_force must be two finite numbers")
       for name, f in BAD_FORCES.items()},
    **{f"policy force {name}": (lambda e, w, f=f: e.Match(lambda o: f, w.blue, 1).step(),
                                ValueError, "red's policy's force must be two finite numbers")
       for name, f in BAD_FORCES.items()},
    "step red_force missing": (lambda e, w: w.given.step(), ValueError, "red_force is missing"),
    "step blue_force for a genotype": (lambda e, w: w.given.step((1.0, 0.0), (1.0, 0.0)),
                                       ValueError, "blue_force must be None"),
    "step force for a policy": (lambda e, w: w.steered.step(red_force=(1.0, 0.0)), ValueError,
                                "red_force must be None"),
    **{f"policy {use} its own match": (lambda e, w, use=use: self_using_match(e, w, use).step(),
                                      ValueError, "in the middle of a step or a run")
       for use in ("steps", "runs", "sets the state of")},
    "step policy raises": (lambda e, w: w.steered.step(), PolicyFailed, "the policy's own"),
    "run policy raises": (lambda e, w: w.steered.run(5), PolicyFailed, None),
    "run no controller": (lambda e, w: w.given.run(5), ValueError,
                          "run needs a controller on each side"),
    "run steps -1": (lambda e, w: w.match.run(-1), ValueError, None),
    "run steps 1.5": (lambda e, w: w.match.run(1.5), TypeError, None),
    "run steps 2**33": (lambda e, w: w.match.run(2 ** 33), ValueError, None),
    "observation green": (lambda e, w: w.match.observation("green"), ValueError,
                          "side must be 'red' or 'blue'"),
    "observation 0": (lambda e, w: w.match.observation(0), TypeError, None),
    "write_trace 3": (lambda e, w: w.match.write_trace(3), TypeError, None),
    "write_trace no folder": (lambda e, w: w.match.write_trace("/nonexistent/dir/t.csv"),
                              ValueError, "/nonexistent/dir/t.csv"),
    **{f"picture {name}": (lambda e, w, size=size: w.match.picture(*size), error, None)
       for name, size, error in (("width 0", (0, 100), ValueError), ("height 5000", (100, 5000),
                                 ValueError), ("width 1.5", (1.5, 100), TypeError))},
    "Env render before reset": (lambda e, w: e.Env().render(), ValueError, "reset"),
    "Env closed render": (lambda e, w: w.closed_env.render(), ValueError, "closed"),
    "save 3": (lambda e, w: w.red.save(3), TypeError, None),
    **{f"mutate rate {rate!r}": (lambda e, w, rate=rate: w.red.mutate(rate, 1), ValueError,
                                 "rate must be a number from 0 to 1")
       for rate in (-0.1, 1.5, NAN, INF)},
    "mutate rate text": (lambda e, w: w.red.mutate("0.1", 1), TypeError, None),
    "mutate seed -1": (lambda e, w: w.red.mutate(0.1, -1), ValueError, None),
    "crossover bits": (lambda e, w: w.red.crossover(w.blue.bits, 1), TypeError,
                       "other must be an evoball.Genotype"),
    "crossover kind three": (lambda e, w: w.red.crossover(w.blue, 1, "three-point"), ValueError,
                             "kind must be"),
    "crossover kind 3": (lambda e, w: w.red.crossover(w.blue, 1, 3), TypeError, None),
    "crossover seed 1.0": (lambda e, w: w.red.crossover(w.blue, 1.0), TypeError, None),
    "decide list": (lambda e, w: w.red.decide([1, 2]), TypeError, None),
    "decide no features": (lambda e, w: w.red.decide(with_key(w.seen, "features", None)),
                           ValueError, "observation has no 'features'"),
    "decide short features": (lambda e, w: w.red.decide(with_key(w.seen, "features", [0.0])),
                              ValueError, "wrong shape"),
    "decide flat directions": (lambda e, w: w.red.decide(
        with_key(w.seen, "directions", np.zeros(32))), ValueError, "wrong shape"),
    "Env opponent 3": (lambda e, w: e.Env(opponent=3), TypeError, "opponent must be"),
    "Env side green": (lambda e, w: e.Env(side="green"), ValueError, None),
    "Env max_steps 0": (lambda e, w: e.Env(max_steps=0), ValueError, None),
    "Env goals 0": (lambda e, w: e.Env(goals=0), ValueError, None),
    "Env goals 1.0": (lambda e, w: e.Env(goals=1.0), TypeError, None),
    "Env seed -1": (lambda e, w: e.Env(seed=-1), ValueError, None),
    "Env reset seed -1": (lambda e, w: w.env.reset(seed=-1), ValueError, None),
    "Env reset options": (lambda e, w: w.env.reset(options={"speed": 2}), ValueError, None),
    "Env reset clock 2**32": (lambda e, w: w.env.reset(options={"clock": 2 ** 32}), ValueError,
                              None),
    **{f"Env step {name}": (lambda e, w, f=f: w.env.step(f), ValueError, None)
       for name, f in BAD_FORCES.items()},
    "Env step before reset": (lambda e, w: e.Env().step((0.0, 0.0)), ValueError, "reset"),
    "Env closed step": (lambda e, w: w.closed_env.step((0.0, 0.0)), ValueError, "closed"),
    "Env closed reset": (lambda e, w: w.closed_env.reset(), ValueError, "closed"),
    "VecEnv n 0": (lambda e, w: e.VecEnv(0), ValueError, None),
    "VecEnv n 1.5": (lambda e, w: e.VecEnv(1.5), TypeError, None),
    "VecEnv jobs 0": (lambda e, w: e.VecEnv(2, jobs=0), ValueError, None),
    "VecEnv opponent policy": (lambda e, w: e.VecEnv(2, opponent=lambda o: (0, 0)), TypeError,
                               "opponent must be an evoball.Genotype"),
    "VecEnv side 1": (lambda e, w: e.VecEnv(2, side=1), ValueError, None),
    "VecEnv max_steps 0": (lambda e, w: e.VecEnv(2, max_steps=0), ValueError, None),
    "VecEnv step (2, 2)": (lambda e, w: w.vec.step(np.zeros((2, 2))), ValueError,
                           "actions must be an array of shape (3, 2)"),
    "VecEnv step (3,)": (lambda e, w: w.vec.step(np.zeros(3)), ValueError, None),
    "VecEnv step text": (lambda e, w: w.vec.step("abc"), ValueError, None),
    **{f"VecEnv step {name}": (lambda e, w, v=v: w.vec.step([[0.0, 0.0], v, [1.0, 1.0]]),
                               ValueError, "actions[1] must be two finite numbers")
       for name, v in (("nan", (NAN, 1.0)), ("inf", (INF, 1.0)), ("huge", (1e200, 1e200)))},
    "VecEnv reset seed -1": (lambda e, w: w.vec.reset(seed=-1), ValueError, None),
    "VecEnv closed step": (lambda e, w: w.closed_vec.step(np.zeros((2, 2))), ValueError,
                           "closed"),
    "VecEnv closed reset": (lambda e, w: w.closed_vec.reset(), ValueError, "closed"),
    "VecEnv pickle": (lambda e, w: pickle.dumps(w.vec._core), TypeError, "cannot pickle"),
    "ParallelEnv step one agent": (lambda e, w: w.parallel.step({"red": (0.0, 0.0)}),
                                   ValueError, "'red' and 'blue'"),
    "ParallelEnv step nan": (lambda e, w: w.parallel.step({"red": (NAN, 0.0),
                                                           "blue": (0.0, 0.0)}),
                             ValueError, None),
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
