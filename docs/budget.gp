# Draws budget.png from budget.csv: best.txt's strength against the
# generations of the run (as a multiple of the default 1333; the refinement
# grows with them), per seed and on average; run in docs/.
set terminal pngcairo size 900,560 font ",11"
set output 'budget.png'
set datafile separator ","
set key bottom right box opaque
set grid
set logscale x 2
set xrange [0.18:11]
set xtics ("0.25x" 0.25, "1x" 1, "4x" 4, "8x" 8)
set yrange [0:100]
set key width -2
set xlabel "generations (multiple of the default; refinement share 1)"
set ylabel "best.txt's score %"
set title "best.txt of seeds 3001-3008 (8x: 3001-3002) on clocks no run uses"
plot "< awk -F, 'NR>1 && $2==1 {s[$1]+=$5; n[$1]++} END {for (g in s) print g \",\" s[g]/n[g]}' budget.csv | sort -g" \
         using 1:2 with linespoints lw 2 pt 7 lc rgb "#5e3c99" title "vs the benchmark set, mean", \
     "" using 1:2:(sprintf("%.1f", $2)) with labels offset 2.2,0.9 tc rgb "#5e3c99" notitle, \
     "budget.csv" using ($2 == 1 ? $1 : 1/0):5 with points pt 6 ps 0.8 lc rgb "#5e3c99" title "vs the benchmark set, a seed", \
     "< awk -F, 'NR>1 && $2==1 {s[$1]+=$4; n[$1]++} END {for (g in s) print g \",\" s[g]/n[g]}' budget.csv | sort -g" \
         using 1:2 with linespoints lw 2 pt 5 lc rgb "#e08214" title "vs the hand-made pair, mean", \
     "" using 1:2:(sprintf("%.1f", $2)) with labels offset 2.2,0.9 tc rgb "#e08214" notitle, \
     "budget.csv" using ($2 == 1 ? $1 : 1/0):4 with points pt 4 ps 0.8 lc rgb "#e08214" title "vs the hand-made pair, a seed", \
     "< awk -F, 'NR>1 && $2==0 {s+=$5; h+=$4; n++} END {print 0.8 \",\" s/n \",\" h/n}' budget.csv" \
         using 1:2 with points pt 9 ps 2 lc rgb "gray40" title "1x without refinement (benchmark; hand-made)", \
     "" using 1:3 with points pt 9 ps 2 lc rgb "gray40" notitle
