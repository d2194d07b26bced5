#include "tools/evolve/progress_plot.hpp"

namespace evoball {

std::string progressScript() {
    return R"gp(# Draws progress.png from log.csv and panel.csv; run in the run folder.
set terminal pngcairo size 1000,800 font ",11"
set output 'progress.png'
set datafile separator ","
set key autotitle columnhead
set multiplot layout 2,1
set lmargin 10
set grid
set key bottom right
set title "Champion against the fixed panel (never used in selection)"
set ylabel "score %"
set yrange [0:100]
plot "panel.csv" using 1:2 with linespoints pt 7 ps 0.6 lw 2 title "panel score", \
     "" using 1:3 with linespoints pt 7 ps 0.6 title "worst member", \
     "log.csv" using 1:(100 * $9) with lines lc "gray50" title "goalless matches %", \
     50 with lines dt 2 lc "gray" notitle
set title "Fitness within the generation (mean points per match)"
set ylabel "fitness"
set xlabel "generation"
set autoscale y
plot "log.csv" using 1:2 with lines title "best", \
     "" using 1:3 with lines title "median"
unset multiplot
)gp";
}

}  // namespace evoball
