# Draws budget.png from budget.csv and budget-league.csv: best.txt's strength
# against the compute of the run, as a multiple of the default (0.25x: a
# quarter of the generations; 4x and 8x: four and eight times the lineages;
# the refinement grows with them), per seed and on average, without the
# league (seeds 5001-5016) and with it (seeds 7101-7116), and with the
# league four times the generations instead of the lineages
# (budget-league-generations.csv); run in docs/.
set terminal pngcairo size 960,600 font ",11"
set output 'budget.png'
set datafile separator ","
set key bottom right box opaque
set grid
set logscale x 2
set xrange [0.18:11]
set xtics ("0.25x\n333 generations" 0.25, "1x\n2 lineages" 1, "4x\n8 lineages" 4, "8x\n16 lineages" 8)
set bmargin 4
set yrange [0:100]
set key width -2
set xlabel "compute (multiple of the default run)" offset 0,-0.5
set ylabel "best.txt's score %"
set title "best.txt on clocks no run uses: with the league (seeds 7101-7116) and before it (5001-5016; 8x: 5001-5008)"
mean(col) = sprintf("< awk -F, 'NR>1 {s[$1]+=$%d; n[$1]++} END {for (g in s) print g \",\" s[g]/n[g]}' ", col)
plot mean(4)."budget-league.csv | sort -g" using 1:2 with linespoints lw 2 pt 7 lc rgb "#5e3c99" title "vs the benchmark set, mean, with the league", \
     "" using 1:2:(sprintf("%.1f", $2)) with labels offset 2.2,0.9 tc rgb "#5e3c99" notitle, \
     "budget-league.csv" using 1:4 with points pt 6 ps 0.8 lc rgb "#5e3c99" title "vs the benchmark set, a seed, with the league", \
     mean(4)."budget.csv | sort -g" using 1:2 with linespoints lw 2 dt 2 pt 7 lc rgb "#b2abd2" title "vs the benchmark set, mean, before the league", \
     "" using 1:2:(sprintf("%.1f", $2)) with labels offset 2.2,-0.9 tc rgb "#8073ac" notitle, \
     mean(3)."budget-league.csv | sort -g" using 1:2 with linespoints lw 2 pt 5 lc rgb "#e08214" title "vs the hand-made pair, mean, with the league", \
     "" using 1:2:(sprintf("%.1f", $2)) with labels offset 2.2,0.9 tc rgb "#e08214" notitle, \
     mean(3)."budget.csv | sort -g" using 1:2 with linespoints lw 2 dt 2 pt 5 lc rgb "#fdb863" title "vs the hand-made pair, mean, before the league", \
     mean(4)."budget-league-generations.csv" using 1:2 with points pt 9 ps 2 lc rgb "#1b7837" title "vs the benchmark set, mean, with the league, 4x the generations", \
     "" using 1:2:(sprintf("%.1f", $2)) with labels offset -1.5,-1.6 tc rgb "#1b7837" notitle
