#!/usr/bin/python3
"""What a step costs with each kind of controller, and VecEnv's env-steps per
second against a Python loop over Match.step.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_policies.py [--steps N] [--envs E]

Every figure is the best of --runs runs, taken in turns. The trivial policy
pushes towards the opponent's goal, (-1, 0) in the side's own view, whatever
it sees; the Python loop and VecEnv play it against the bundled red.
"""

import argparse
import time

import numpy as np

import evoball

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--steps", type=int, default=30000, help="frames per Match measurement")
parser.add_argument("--envs", type=int, default=4096, help="matches of the VecEnv")
parser.add_argument("--vec-steps", type=int, default=300, help="VecEnv steps per measurement")
parser.add_argument("--runs", type=int, default=3)
options = parser.parse_args()

red, blue = evoball.bundled("red"), evoball.bundled("blue")
PUSH = (-1.0, 0.0)


def trivial(observation):
    return PUSH


def best(action):
    times = []
    for _ in range(options.runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def genotypes_in_run():
    evoball.Match(red, blue, 92).run(options.steps)


def policy_in_run():
    evoball.Match(red, trivial, 92).run(options.steps)


def python_loop():
    match = evoball.Match(red, trivial, 92)
    for _ in range(options.steps):
        match.step()


def given_force_loop():
    match = evoball.Match(red, None, 92)
    for _ in range(options.steps):
        match.step(blue_force=PUSH)


def vec_env(jobs):
    vec = evoball.VecEnv(options.envs, opponent=red, side="blue", jobs=jobs)
    vec.reset(seed=1)
    actions = np.tile(PUSH, (options.envs, 2 // 2)).reshape(options.envs, 2)

    def play():
        for _ in range(options.vec_steps):
            vec.step(actions)
    return play


per_step = {
    "two genotypes, Match.run (all C++)": best(genotypes_in_run) / options.steps,
    "genotype against a Python callable, Match.run": best(policy_in_run) / options.steps,
    "genotype against a Python callable, a Python loop over Match.step":
        best(python_loop) / options.steps,
    "genotype against forces given to Match.step, a Python loop":
        best(given_force_loop) / options.steps,
}
for name, seconds in per_step.items():
    print(f"{seconds * 1e6:8.3f} us per step   {name}")

loop_rate = 1 / per_step["genotype against a Python callable, a Python loop over Match.step"]
cores = evoball.VecEnv(1).jobs
print(f"\nPython loop over Match.step with the trivial callable: {loop_rate:12.0f} env-steps/s")
for jobs in (1, cores):
    seconds = best(vec_env(jobs))
    rate = options.envs * options.vec_steps / seconds
    print(f"VecEnv({options.envs}), jobs={jobs:2d}:{'':28s}{rate:12.0f} env-steps/s"
          f"   {rate / loop_rate:6.1f} x the loop")
