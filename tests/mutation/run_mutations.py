#!/usr/bin/env python3
"""Applies each mutant of mutations.txt to a copy of the working tree, builds
there only the test program the mutant names (core_tests unless it says
otherwise) and runs it, and reports for every mutant whether a test caught
it and which. Exit status 0 when every mutant not marked
equivalent was caught, 1 otherwise, 2 on a bad command line or a tree whose
own tests fail.

    tests/mutation/run_mutations.py [--jobs N] [--keep] [--sample K [--seed TEXT]]
                                    [--texts-only] [NAME-PART ...]

NAME-PART limits the run to mutants whose name contains one of them.
--sample K runs K of them, the same K for the same TEXT (./check gives the
commit): those with the K smallest SHA-256 hashes of TEXT and their names.
--texts-only builds nothing and only checks that every mutant's texts occur
in its file exactly once. The copy and its build live in a temporary folder,
removed at the end unless --keep is given; the working tree itself is never
touched.
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TEST_TIMEOUT = 600  # seconds; a mutant that makes a test loop counts as caught
# The test programs a mutant may name: each one's path in the build and the
# folder it runs in, both relative to the build folder.
TEST_PROGRAMS = {
    "core_tests": ("tests/core/core_tests", "."),
    "match_tests": ("tests/match/match_tests", "."),
    "run_tool_tests": ("tests/run/run_tool_tests", "."),
    "evolve_tests": ("tests/evolve/evolve_tests", "."),
    "viewer_calls_tests": ("tests/viewer/viewer_calls_tests", "tests/viewer/calls-run"),
}


class Mutant:
    def __init__(self, name):
        self.name = name
        self.file = None
        self.edits = []  # (from, to)
        self.equivalent = None  # the reason, for a mutant that changes no bit
        self.tests = "core_tests"  # the test program that must catch it


def parse(path):
    mutants = []
    current = None
    pending_from = None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            word, _, rest = line.partition(" ")
            if word in ("from", "to"):
                rest = line[5:]  # the text starts in column 6, indentation kept
            if word == "mutant":
                current = Mutant(rest)
                mutants.append(current)
            elif current is None:
                sys.exit(f"{path}:{number}: '{word}' before the first mutant")
            elif word == "file":
                current.file = rest
            elif word == "from":
                pending_from = rest.replace("\\n", "\n")
            elif word == "to":
                if pending_from is None:
                    sys.exit(f"{path}:{number}: 'to' without 'from'")
                current.edits.append((pending_from, rest.replace("\\n", "\n")))
                pending_from = None
            elif word == "equivalent":
                current.equivalent = rest
            elif word == "tests":
                if rest not in TEST_PROGRAMS:
                    sys.exit(f"{path}:{number}: unknown test program '{rest}'")
                current.tests = rest
            else:
                sys.exit(f"{path}:{number}: unknown line '{word}'")
    for m in mutants:
        if not m.file or not m.edits:
            sys.exit(f"{path}: mutant '{m.name}' needs a file and a from/to pair")
    return mutants


def copy_tree(destination):
    listed = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT, check=True, capture_output=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        source = os.path.join(ROOT, name)
        if not os.path.isfile(source):
            continue
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target)


def build(build_dir, jobs, program):
    return subprocess.run(["ninja", "-C", build_dir, "-j", str(jobs), program],
                          capture_output=True, text=True).returncode == 0


def failing_tests(build_dir, program):
    binary, folder = TEST_PROGRAMS[program]
    try:
        run = subprocess.run([os.path.join(build_dir, binary), "--gtest_brief=1"],
                             capture_output=True, text=True, timeout=TEST_TIMEOUT,
                             cwd=os.path.join(build_dir, folder))
    except subprocess.TimeoutExpired:
        return ["(timed out)"]
    if run.returncode == 0:
        return []
    names = sorted(set(re.findall(r"^\[  FAILED  \] (\w+\.\w+)", run.stdout, re.M)))
    return names or [f"(exit status {run.returncode})"]


def unmatched_text(mutant, text):
    """The first edit of mutant whose text does not occur exactly once, as
    a verdict, applying the edits one after the other; None when all do."""
    for old, new in mutant.edits:
        count = text.count(old)
        if count != 1:
            return f"NOT APPLICABLE: found {count} times: {old.splitlines()[0]}", text
        text = text.replace(old, new)
    return None, text


def check_texts(mutants):
    stale = 0
    for m in mutants:
        with open(os.path.join(ROOT, m.file), encoding="utf-8") as f:
            verdict, _ = unmatched_text(m, f.read())
        if verdict:
            stale += 1
            print(f"{m.file}: {m.name}: {verdict}")
    print(f"{len(mutants)} mutants, {stale} whose texts do not apply")
    return 1 if stale else 0


def sample(mutants, count, seed):
    """The count mutants with the smallest hashes of seed and their names,
    in the order of mutations.txt."""
    def key(m):
        return hashlib.sha256(f"{seed}\n{m.name}".encode()).hexdigest()
    chosen = {id(m) for m in sorted(mutants, key=key)[:count]}
    return [m for m in mutants if id(m) in chosen]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--sample", type=int, metavar="K")
    parser.add_argument("--seed", default="", metavar="TEXT")
    parser.add_argument("--texts-only", action="store_true")
    parser.add_argument("names", nargs="*")
    options = parser.parse_args()
    if options.sample is not None and options.sample < 1:
        parser.error("--sample needs a count of at least 1")

    mutants = parse(os.path.join(HERE, "mutations.txt"))
    if options.names:
        mutants = [m for m in mutants if any(part in m.name for part in options.names)]
    if options.texts_only:
        return check_texts(mutants)
    if options.sample is not None:
        mutants = sample(mutants, options.sample, options.seed)

    work = tempfile.mkdtemp(prefix="evoball-mutants-")
    source, build_dir = os.path.join(work, "src"), os.path.join(work, "build")
    try:
        copy_tree(source)
        subprocess.run(["cmake", "-S", source, "-B", build_dir, "-G", "Ninja", "-Wno-dev",
                        "-DEVOBALL_BENCH=OFF"],
                       check=True, capture_output=True)
        for program in sorted({m.tests for m in mutants}):
            if not build(build_dir, options.jobs, program) or failing_tests(build_dir, program):
                print(f"the unmutated tree does not build or its {program} fail",
                      file=sys.stderr)
                return 2

        missed = 0
        for m in mutants:
            path = os.path.join(source, m.file)
            with open(path, encoding="utf-8") as f:
                original = f.read()
            first = m.edits[0][0]
            line = original[:original.index(first)].count("\n") + 1 if first in original else 0
            verdict, text = unmatched_text(m, original)
            if verdict is None:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                if not build(build_dir, options.jobs, m.tests):
                    verdict = "DOES NOT BUILD"
                else:
                    failed = failing_tests(build_dir, m.tests)
                    if failed:
                        verdict = "caught by " + ", ".join(failed)
                    elif m.equivalent:
                        verdict = "equivalent, as expected: " + m.equivalent
                    else:
                        verdict = "MISSED"
                with open(path, "w", encoding="utf-8") as f:
                    f.write(original)
            if not (verdict.startswith("caught") or verdict.startswith("equivalent")):
                missed += 1
            print(f"{m.file}:{line}: {m.name}: {verdict}", flush=True)
        print(f"{len(mutants)} mutants, {missed} not caught")
        return 1 if missed else 0
    finally:
        if options.keep:
            print("kept", work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
