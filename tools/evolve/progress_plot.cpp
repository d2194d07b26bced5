#include "tools/evolve/progress_plot.hpp"

#include <cstdio>

#include "tools/evolve/fitness.hpp"
#include "tools/evolve/record_fields.hpp"

namespace evoball {

namespace {

// log.csv's column of a record field, counted from 1 as gnuplot counts.
std::string logColumn(const char* name) {
    std::size_t column = 1;
    while (std::string(recordFields[column - 1].name) != name) ++column;
    return std::to_string(column);
}

// log.csv's swept_share, the column after the record fields'.
const std::string sweptShareColumn = std::to_string(std::size(recordFields) + 1);

}  // namespace

std::string progressScript(std::optional<std::int64_t> bestGeneration) {
    std::string script = R"gp(# Draws progress.png from log.csv and panel.csv; run in the run folder.
set terminal pngcairo size 1000,800 font ",11"
set output 'progress.png'
set datafile separator ","
set key autotitle columnhead
set multiplot layout 2,1
set lmargin 10
set grid
)gp";
    if (bestGeneration) {
        const std::string g = std::to_string(*bestGeneration);
        script += "set arrow 1 from " + g + ", graph 0 to " + g +
                  ", graph 1 nohead front lw 2 dt 2 lc rgb '#1b7837'\n"
                  "set label 1 'best.txt from generation " + g + "' at " + g +
                  ", graph 0.95 right offset -0.5,0 front tc rgb '#1b7837'\n";
    }
    // Each plot's key goes under it: inside, the panel's would hide the
    // goalless share where a drifting run shows it, along the bottom late in
    // the run, and the fitness plot's the share of champions that won every
    // match while a short run's share is still low.
    script += R"gp(set title "Champion against the fixed panel (never used in selection)"
set key outside below horizontal
set ylabel "score %"
set yrange [0:100]
plot "panel.csv" using 1:2 with linespoints pt 7 ps 0.6 lw 2 title "panel score", \
     "" using 1:3 with linespoints pt 7 ps 0.6 title "worst member", \
     "log.csv" using 1:(100 * $)gp" + logColumn("goalless") + R"gp() with lines lc "gray50" title "goalless matches %", \
     50 with lines dt 2 lc "gray" notitle
set title "Fitness within the generation (mean points per match)"
set ylabel "fitness: points per match + tie-break" offset 1,0
)gp";
    // The tie-break adds at most half its scale (ball progress is at most 1/2).
    char tieBreak[160];
    std::snprintf(tieBreak, sizeof tieBreak,
                  "set label 2 \"above 1: a win in every match plus up to %.2f for moving the ball "
                  "forward (the tie-break)\" at graph 0.01, graph 1.04 font \",9\"\n",
                  0.5 * tieBreakScale);
    script += tieBreak;
    script += R"gp(set xlabel "generation"
set autoscale y
plot "log.csv" using 1:2 with lines title "best", \
     "" using 1:3 with lines title "median", \
     "" using 1:)gp" + sweptShareColumn + R"gp( with lines lc "gray50" title "share of the last 100 champions that won every match"
unset multiplot
)gp";
    return script;
}

}  // namespace evoball
