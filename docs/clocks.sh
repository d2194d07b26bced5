#!/usr/bin/env bash
# Draws docs/clocks.png: the goals of one pair over simulated time, on a fixed
# clock and on a ticking clock started at the same second.
#   docs/clocks.sh [BUILD]   (BUILD: the build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
run=${1:-build}/bin/evoball-run
red=genotypes/blue.txt blue=genotypes/evolved/seed-5-best-64.txt
second=150461 steps=40000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for clock in clock clock-from; do
  "$run" --red "$red" --blue "$blue" --"$clock" "$second" --steps "$steps" --trace - 2>/dev/null |
    awk -F, 'NR > 2 && $2 != 0 { if ($2 == 2) r++; else b++; print $1 * 0.03 / 60, r + 0, b + 0 }' \
    >"$work/$clock.dat"
done
gnuplot <<GP
set terminal pngcairo size 900,420 font 'sans,10'
set output 'docs/clocks.png'
set termoption noenhanced
set multiplot layout 1,2 title 'Goals of $(basename "$red") (red) against $(basename "$blue") (blue) from second $second'
set xlabel 'simulated minutes'
set ylabel 'goals so far'
set xrange [0:$steps * 0.03 / 60]
set key top left
set grid
set title '--clock $second: every kick-off the same'
plot '$work/clock.dat' using 1:2 with steps lw 2 lc rgb '#d62728' title 'red', \
     '' using 1:3 with steps lw 2 lc rgb '#1f4e9c' title 'blue'
set title '--clock-from $second: kick-offs tick with the seconds played'
plot '$work/clock-from.dat' using 1:2 with steps lw 2 lc rgb '#d62728' title 'red', \
     '' using 1:3 with steps lw 2 lc rgb '#1f4e9c' title 'blue'
unset multiplot
GP
