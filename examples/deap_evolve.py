#!/usr/bin/python3
"""Breeds evoball genotypes with a genetic algorithm from DEAP.

Each individual is a list of 570 bits. Its fitness is its goal difference
against the fixed panel in genotypes/panel/, playing every panel member as
red and as blue at a few clock seconds; each generation is played in one
evoball.evaluate call on all cores.

    PYTHONPATH=build/python /usr/bin/python3 examples/deap_evolve.py
"""

import argparse
import pathlib
import random
import time

import numpy as np
from deap import algorithms, base, creator, tools

import evoball

PANEL = pathlib.Path(__file__).resolve().parent.parent / "genotypes" / "panel"

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--generations", type=int, default=20)
parser.add_argument("--population", type=int, default=60)
parser.add_argument("--steps", type=int, default=3000, help="frames per match")
parser.add_argument("--clocks", type=int, default=4, help="clock seconds per opponent and side")
parser.add_argument("--seed", type=int, default=1)
parser.add_argument("--save", type=pathlib.Path, help="write the best genotype to this file")
options = parser.parse_args()

panel = [evoball.Genotype.from_file(path) for path in sorted(PANEL.glob("*.txt"))]
clocks = evoball.tally_clocks(options.seed, options.clocks)
random.seed(options.seed)

creator.create("FitnessMax", base.Fitness, weights=(1.0,))
creator.create("Individual", list, fitness=creator.FitnessMax)
toolbox = base.Toolbox()
toolbox.register("bit", random.randint, 0, 1)
toolbox.register("individual", tools.initRepeat, creator.Individual, toolbox.bit,
                 evoball.GENOTYPE_BITS)
toolbox.register("mate", tools.cxTwoPoint)
toolbox.register("mutate", tools.mutFlipBit, indpb=2.0 / evoball.GENOTYPE_BITS)
toolbox.register("select", tools.selTournament, tournsize=3)


def assess(individuals):
    """Goal difference of each individual over all its panel matches."""
    players = [evoball.Genotype(np.array(ind, dtype=np.uint8)) for ind in individuals]
    pairs = [pair for me in players for other in panel for pair in ((me, other), (other, me))]
    goals = evoball.evaluate(pairs, options.steps, clocks).reshape(len(players), len(panel), 2,
                                                                   len(clocks), 2)
    scored = goals[:, :, 0, :, 0].sum(axis=(1, 2)) + goals[:, :, 1, :, 1].sum(axis=(1, 2))
    conceded = goals[:, :, 0, :, 1].sum(axis=(1, 2)) + goals[:, :, 1, :, 0].sum(axis=(1, 2))
    for ind, difference in zip(individuals, scored - conceded):
        ind.fitness.values = (int(difference),)
    return len(pairs) * len(clocks)


stats = tools.Statistics(lambda ind: ind.fitness.values[0])
for name, function in (("best", np.max), ("mean", np.mean), ("worst", np.min)):
    stats.register(name, function)
log = tools.Logbook()
log.header = ["gen", "matches", "best", "mean", "worst"]
best = tools.HallOfFame(1)
started, matches = time.perf_counter(), 0

population = [toolbox.individual() for _ in range(options.population)]
for generation in range(options.generations + 1):
    if generation > 0:
        population = algorithms.varAnd(toolbox.select(population, len(population)), toolbox,
                                       cxpb=0.6, mutpb=0.3)
    fresh = [ind for ind in population if not ind.fitness.valid]
    played = assess(fresh)
    matches += played
    best.update(population)
    log.record(gen=generation, matches=played, **stats.compile(population))
    print(log.stream, flush=True)

champion = evoball.Genotype(np.array(best[0], dtype=np.uint8))
seconds = time.perf_counter() - started
print(f"best goal difference {best[0].fitness.values[0]:+.0f} over "
      f"{2 * len(panel) * len(clocks)} matches; {matches} matches in {seconds:.1f} s")
for path, other in zip(sorted(PANEL.glob("*.txt")), panel):
    as_red = evoball.evaluate([(champion, other)], options.steps, clocks)[0].sum(axis=0)
    as_blue = evoball.evaluate([(other, champion)], options.steps, clocks)[0].sum(axis=0)
    print(f"  against {path.stem:<18} as red {as_red[0]:3d}:{as_red[1]:<3d} "
          f"as blue {as_blue[1]:3d}:{as_blue[0]:<3d}")
if options.save:
    options.save.write_text(str(champion) + "\n")
    print(f"saved to {options.save}")
