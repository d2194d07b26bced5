"""Shared fixtures of the Python module's tests: where the tools and the
committed genotypes are, and the trace that evoball-run writes."""

import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ["EVOBALL_SOURCE"])
DATA = SOURCE / "tests" / "data"
PANEL = SOURCE / "genotypes" / "panel"
GOLDEN_RED = DATA / "golden-red.txt"
GOLDEN_BLUE = DATA / "golden-blue.txt"
GOLDEN_CLOCK = 777


def tool(name):
    """Path of one of the built command-line tools."""
    return os.environ["EVOBALL_" + name.upper()]


def run_tool(name, *arguments):
    """Runs a tool to its end; gives its standard output, failing on any error."""
    done = subprocess.run([tool(name), *map(str, arguments)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


def run_trace(red, blue, clock, steps, folder, clock_option="--clock"):
    """evoball-run's trace of a match: (step, result, the 16 doubles) per row."""
    path = folder / "trace.csv"
    run_tool("run", "--red", red, "--blue", blue, clock_option, clock, "--steps", steps,
             "--trace", path)
    lines = path.read_text().splitlines()
    rows = []
    for line in lines[1:]:
        fields = line.split(",")
        # %.17g reads back to the very double that was written.
        rows.append((int(fields[0]), int(fields[1]), [float(f) for f in fields[2:]]))
    return lines[0].split(",")[2:], rows


def hex_of(values):
    """The exact value of every double, -0.0 told apart from 0.0."""
    return [float(v).hex() for v in values]


@pytest.fixture
def evoball():
    import evoball as module
    return module


@pytest.fixture
def golden(evoball):
    return evoball.Genotype.from_file(GOLDEN_RED), evoball.Genotype.from_file(GOLDEN_BLUE)
