#!/usr/bin/env python3
"""Draws who includes whom, folder by folder, from the code itself.

Reads every #include "..." of the libraries and programs (the tests and the
benchmarks are left out of the picture), gathers them by unit (a library
folder, or a program's folder tools/<name>/, python/, web/) and writes the
graph in graphviz's dot language, each layer a row, lowest at the bottom.
The layers and their order are read from tests/layers/include_layers.cmake,
the check that keeps every include running down them.

    scripts/include-graph.py               # docs/architecture.png
    scripts/include-graph.py --dot FILE    # the dot text only, to FILE
"""

import argparse
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECK = os.path.join(ROOT, "tests", "layers", "include_layers.cmake")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
PROGRAM_RANK = 7  # tools/<program>, python, web: the rank of programs in the check


def ranked_units():
    """The check's table of units and ranks: {"sim": 0, ..., "bench": 7}."""
    with open(CHECK, encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"set\(ranked_units([^)]*)\)", text)
    if not found:
        sys.exit(f"include-graph: no ranked_units table in {CHECK}")
    words = found.group(1).split()
    return {words[i]: int(words[i + 1]) for i in range(0, len(words), 2)}


def unit_of(path, ranks):
    parts = path.split("/")
    if parts[0] == "tools" and len(parts) > 2:
        return "tools/" + parts[1], PROGRAM_RANK
    if parts[0] in ranks and parts[0] != "bench":
        return parts[0], ranks[parts[0]]
    return None, None


def gather(ranks):
    edges = collections.Counter()
    units = {}
    for top in sorted(set(ranks) | {"tools"}):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if not name.endswith((".hpp", ".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), ROOT)
                unit, rank = unit_of(path, ranks)
                if unit is None:
                    continue
                units[unit] = rank
                with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target, _ = unit_of(m.group(1), ranks)
                        if target and target != unit:
                            edges[(unit, target)] += 1
    return units, edges


def dot_text(units, edges):
    names = {0: "core", 1: "core", 2: "core", 3: "match", 4: "farm", 5: "cli and files",
             6: "scene", PROGRAM_RANK: "programs"}
    lines = [
        "digraph includes {",
        '  rankdir=TB; nodesep=0.25; ranksep=0.55; newrank=true;',
        '  node [shape=box, style="rounded,filled", fontname="DejaVu Sans", fontsize=11];',
        '  edge [color="#00000060", arrowsize=0.6];',
    ]
    colours = {0: "#dbe9f6", 1: "#dbe9f6", 2: "#dbe9f6", 3: "#fde2c4", 4: "#e4d7f2", 5: "#d8efd3",
               6: "#fbd3dc", PROGRAM_RANK: "#eeeeee"}
    by_rank = collections.defaultdict(list)
    for unit, rank in units.items():
        by_rank[rank].append(unit)
    for rank in sorted(by_rank):
        lines.append(f"  subgraph rank{rank} {{ rank=same;")
        for unit in sorted(by_rank[rank]):
            label = unit + "/"
            lines.append(f'    "{unit}" [label="{label}", fillcolor="{colours[rank]}"];')
        lines.append("  }")
    # Each layer a row below the one above it, also where no include joins
    # the two (farm/ and cli/, say).
    ordered = sorted(by_rank)
    for upper, lower in zip(ordered[1:], ordered):
        lines.append(f'  "{sorted(by_rank[upper])[0]}" -> "{sorted(by_rank[lower])[0]}" [style=invis];')
    for (source, target), count in sorted(edges.items()):
        lines.append(f'  "{source}" -> "{target}" [tooltip="{count} includes"];')
    legend = " \u2190 ".join(dict.fromkeys(names[r] for r in sorted(by_rank)))
    lines.append(f'  label="{legend}  (an arrow: includes)"; labelloc=b; fontname="DejaVu Sans"; fontsize=12;')
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dot", help="write the dot text to this file instead of drawing")
    parser.add_argument("--png", default=os.path.join(ROOT, "docs", "architecture.png"),
                        help="the picture to draw (default: docs/architecture.png)")
    args = parser.parse_args()
    text = dot_text(*gather(ranked_units()))
    if args.dot:
        with open(args.dot, "w", encoding="utf-8") as f:
            f.write(text)
        return
    drawn = subprocess.run(["dot", "-Tpng", "-Gdpi=110", "-o", args.png], input=text.encode())
    sys.exit(drawn.returncode)


if __name__ == "__main__":
    main()
