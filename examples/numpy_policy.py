#!/usr/bin/python3
"""Trains a small NumPy network to play evoball by an evolution strategy on
VecEnv.

The network maps the 128 features of a side's own view (standardised) through
16 tanh units to a force. Both colours are played by the same network, since
every observation and force is in the side's own view: half of the matches
as blue against the bundled red, half as red against the bundled blue. Each
generation perturbs the weights in --directions antithetic pairs, plays every
candidate in --envs matches of --steps frames at once (one VecEnv step moves
every match of every candidate), and moves the weights along the
rank-weighted perturbations. Fitness is the goal difference plus a small
reward for keeping the ball in the opponent's half. At the end the network
plays the hand-made pair over --clocks full matches per colour.

    PYTHONPATH=build/python /usr/bin/python3 examples/numpy_policy.py
"""

import argparse
import pathlib
import shutil
import subprocess
import time

import numpy as np

import evoball

PANEL = pathlib.Path(__file__).resolve().parent.parent / "genotypes" / "panel"
HIDDEN = 16
FEATURES = 128
BALL_X = 22  # feature 22: the ball's x in the side's own view, which attacks x = 0

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--generations", type=int, default=40)
parser.add_argument("--directions", type=int, default=24, help="antithetic pairs per generation")
parser.add_argument("--envs", type=int, default=6, help="matches per candidate and colour")
parser.add_argument("--steps", type=int, default=600, help="frames per generation")
parser.add_argument("--sigma", type=float, default=0.1)
parser.add_argument("--rate", type=float, default=0.03)
parser.add_argument("--clocks", type=int, default=20, help="final matches per colour")
parser.add_argument("--seed", type=int, default=1)
parser.add_argument("--jobs", type=int, default=None)
parser.add_argument("--out", type=pathlib.Path, default=pathlib.Path("numpy-policy"),
                    help="folder for weights.npz, curve.csv, curve.png and match.csv")
options = parser.parse_args()
options.out.mkdir(parents=True, exist_ok=True)
rng = np.random.default_rng(options.seed)
sizes = [(FEATURES, HIDDEN), (HIDDEN,), (HIDDEN, 2), (2,)]
PARAMETERS = sum(int(np.prod(s)) for s in sizes)


def unpack(theta):
    """(candidates, PARAMETERS) -> the four weight arrays, candidates first."""
    parts, at = [], 0
    for shape in sizes:
        n = int(np.prod(shape))
        parts.append(theta[:, at:at + n].reshape(len(theta), *shape))
        at += n
    return parts


def act(theta, obs, scale):
    """Forces for obs of shape (candidates, matches, 128)."""
    w1, b1, w2, b2 = unpack(theta)
    x = (obs - scale[0]) / scale[1]
    hidden = np.tanh(np.matmul(x, w1) + b1[:, None, :])
    return np.tanh(np.matmul(hidden, w2) + b2[:, None, :])


def environments(candidates, seed):
    """A VecEnv per colour with options.envs matches per candidate."""
    n = candidates * options.envs
    return [evoball.VecEnv(n, opponent=evoball.bundled(other), side=side, max_steps=10 ** 9,
                           goals=1, seed=seed, jobs=options.jobs)
            for side, other in (("blue", "red"), ("red", "blue"))]


def play(theta, seed, scale):
    """Fitness, goals for and goals against of every candidate."""
    k = len(theta)
    fitness = np.zeros(k)
    goals = np.zeros((k, 2))
    for vec in environments(k, seed):
        obs, _ = vec.reset(seed=seed)
        for _ in range(options.steps):
            forces = act(theta, obs.reshape(k, options.envs, FEATURES), scale)
            obs, reward, _, _, _ = vec.step(forces.reshape(-1, 2))
            r = reward.reshape(k, options.envs)
            goals[:, 0] += (r > 0).sum(axis=1)
            goals[:, 1] += (r < 0).sum(axis=1)
            progress = (50.0 - obs[:, BALL_X]).reshape(k, options.envs) / 100.0
            fitness += r.sum(axis=1) + 0.002 * progress.sum(axis=1)
        vec.close()
    return fitness / (2 * options.envs), goals


def feature_scale():
    """Mean and spread of the features in matches of random forces (fixed
    features, such as the field's, get a spread of 1)."""
    vec = evoball.VecEnv(64, seed=options.seed + 1, jobs=options.jobs)
    obs, _ = vec.reset()
    seen = [obs]
    for _ in range(200):
        obs, *_ = vec.step(rng.normal(size=(64, 2)))
        seen.append(obs)
    seen = np.concatenate(seen)
    spread = seen.std(axis=0)
    return seen.mean(axis=0), np.where(spread > 1e-9, spread, 1.0)


def final_score(theta, scale):
    """Goals for and against over full 3000-frame matches against the
    hand-made pair, clocks as evoball-tally's with --clock-seed 1."""
    clocks = evoball.tally_clocks(1, options.clocks)
    total = np.zeros(2, dtype=int)
    for side, other in (("blue", "red"), ("red", "blue")):
        opponent = evoball.Genotype.from_file(PANEL / f"hand-made-{other}.txt")
        for clock in clocks:
            policy = policy_of(theta, scale)
            match = evoball.Match(*((opponent, policy) if side == "blue" else (policy, opponent)),
                                  int(clock))
            match.run(3000)
            red, blue = match.score
            total += (blue, red) if side == "blue" else (red, blue)
    return total


def policy_of(theta, scale):
    def policy(observation):
        return act(theta[None], observation["features"][None, None], scale)[0, 0]
    return policy


start = time.perf_counter()
scale = feature_scale()
theta = rng.normal(scale=0.1, size=PARAMETERS)
print(f"{PARAMETERS} weights; {options.directions * 2} candidates x {options.envs} matches x 2 "
      f"colours, {options.steps} frames per generation, {evoball.VecEnv(1).jobs} threads")
before = final_score(theta, scale)
print(f"untrained against the hand-made pair: {before[0]} : {before[1]}")
print("gen  fitness  goals_for  goals_against  seconds")
curve = []
for generation in range(options.generations):
    noise = rng.normal(size=(options.directions, PARAMETERS))
    candidates = np.concatenate([theta + options.sigma * noise, theta - options.sigma * noise,
                                 theta[None]])
    fitness, goals = play(candidates, options.seed * 1000 + generation, scale)
    ranks = np.argsort(np.argsort(fitness[:-1])) / (len(fitness) - 2) - 0.5
    step = ranks[:options.directions] - ranks[options.directions:]
    theta = theta + options.rate / (options.directions * options.sigma) * step @ noise
    curve.append((generation, fitness[-1], *goals[-1]))
    print(f"{generation:3d}  {fitness[-1]:7.3f}  {int(goals[-1, 0]):9d}  {int(goals[-1, 1]):13d}"
          f"  {time.perf_counter() - start:7.1f}")

after = final_score(theta, scale)
print(f"trained against the hand-made pair: {after[0]} : {after[1]} "
      f"(untrained {before[0]} : {before[1]}), {options.clocks} matches per colour")
np.savez(options.out / "weights.npz", theta=theta, mean=scale[0], spread=scale[1])
match = evoball.Match(evoball.Genotype.from_file(PANEL / "hand-made-red.txt"),
                      policy_of(theta, scale), 92)
match.run(3000)
match.write_trace(options.out / "match.csv")
np.savetxt(options.out / "curve.csv", np.array(curve), delimiter=",", comments="",
           header="generation,fitness,goals_for,goals_against", fmt="%.6g")
if shutil.which("gnuplot"):
    subprocess.run(["gnuplot", "-e", f"set terminal pngcairo size 640,400; "
                    f"set output '{options.out / 'curve.png'}'; set datafile separator ','; "
                    "set xlabel 'generation'; set ylabel 'fitness of the mean weights'; "
                    f"plot '{options.out / 'curve.csv'}' every ::1 using 1:2 with lines "
                    "title 'fitness'"], check=False)
print(f"weights, curve and a match against hand-made-red (evoball-watch --trace) in "
      f"{options.out}/; {time.perf_counter() - start:.1f} s in all")
