# Draws progress.png from log.csv and panel.csv; run in the run folder.
set terminal pngcairo size 1000,800 font ",11"
set output 'progress.png'
set datafile separator ","
set key autotitle columnhead
set multiplot layout 2,1
set lmargin 10
set grid
set key bottom right opaque
set arrow 1 from 18, graph 0 to 18, graph 1 nohead front lw 2 dt 2 lc rgb '#1b7837'
set label 1 'best.txt from generation 18' at 18, graph 0.95 right offset -0.5,0 front tc rgb '#1b7837'
set title "Champion against the fixed panel (never used in selection)"
set ylabel "score %"
set yrange [0:100]
plot "panel.csv" using 1:2 with linespoints pt 7 ps 0.6 lw 2 title "panel score", \
     "" using 1:3 with linespoints pt 7 ps 0.6 title "worst member", \
     "log.csv" using 1:(100 * $9) with lines lc "gray50" title "goalless matches %", \
     50 with lines dt 2 lc "gray" notitle
set title "Fitness within the generation (mean points per match)"
set ylabel "fitness: points per match + tie-break" offset 1,0
set label 2 "above 1: a win in every match plus up to 0.04 for moving the ball forward (the tie-break)" at graph 0.01, graph 1.04 font ",9"
set xlabel "generation"
set autoscale y
plot "log.csv" using 1:2 with lines title "best", \
     "" using 1:3 with lines title "median", \
     "" using 1:14 with lines lc "gray50" title "share of the last 100 champions that won every match"
unset multiplot
