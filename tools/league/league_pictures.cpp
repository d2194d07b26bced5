#include "tools/league/league_pictures.hpp"

#include <algorithm>
#include <cstdio>

namespace evoball {

namespace {

// Tic labels beyond this many would overlap; every k-th name is shown then.
constexpr std::size_t mostNamedTics = 60;

// Matrices up to this size print each cell's score in it: their cells are
// 40 pixels wide, room for "100" in the 9-point font.
constexpr std::size_t mostLabelledCells = 40;


// An empty cell of a score matrix: written as −1, which no score is, and
// turned into gnuplot's undefined value by the plot, so the grey behind the
// matrix shows. (NaN in the data itself works too but makes gnuplot warn.)
constexpr double noCell = -1.0;

// A text as a gnuplot single-quoted string, where only '' needs escaping
// (the scripts turn off enhanced text, so _ ^ { } @ & print as they are).
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out += '\'';
        if (c == '\n' || c == '\r') {
            out += ' ';
            continue;
        }
        out += c;
    }
    return out + "'";
}

std::string number(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string header(const char* what, const char* file, PictureSize size, const char* font) {
    return std::string("# ") + what + "\n# Drawn again by: gnuplot " + file + ".gp\n" +
           "set terminal pngcairo size " + std::to_string(size.width) + "," +
           std::to_string(size.height) + " font '" + font + "'\n" + "set output '" + file +
           ".png'\n" + "set termoption noenhanced\n";
}

// "set Xtics (...)" naming positions first, first + 1, … after `order`.
std::string tics(const char* axis, const std::vector<PlayerSource>& players,
                 const std::vector<std::size_t>& order, std::size_t first, const char* extra) {
    const std::size_t step = (order.size() + mostNamedTics - 1) / mostNamedTics;
    std::string out = std::string("set ") + axis + "tics " + extra + "(";
    for (std::size_t k = 0; k < order.size(); k += step) {
        if (k) out += ", ";
        out += quoted(players[order[k]].name) + " " + std::to_string(k + first);
    }
    return out + ")\n";
}

// A datablock of the score matrix cells[row][column] in percent.
std::string matrixBlock(const char* name, const std::vector<std::vector<double>>& cells) {
    std::string out = std::string("$") + name + " << EOD\n";
    for (const std::vector<double>& row : cells) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) out += ' ';
            out += row[c] == noCell ? "-1" : number("%.1f", row[c]);
        }
        out += '\n';
    }
    return out + "EOD\n";
}

// The common part of the two score matrices: palette, margins, names.
// The scale runs from dark purple (0 %) through teal to yellow (100 %), light
// enough at both ends for the score printed in each cell (white on the dark
// half, black on the light), and none of it the red or blue of the sides.
std::string matrixPlot(const std::vector<PlayerSource>& players,
                       const std::vector<std::size_t>& order, const std::string& block,
                       const std::string& extraPlots) {
    const PictureSize size = matrixPictureSize(order.size());
    const int side = matrixCellPixels(order.size()) * static_cast<int>(order.size());
    const auto at = [](int pixels, int of) {
        return number("%.4f", static_cast<double>(pixels) / of);
    };
    const std::string last = std::to_string(order.size()) + "-0.5";
    std::string out =
        "set palette defined (0 '#440154', 25 '#3b528b', 50 '#21918c', 75 '#5ec962', "
        "100 '#fde725')\n"
        "set cbrange [0:100]\nset cblabel 'score %'\n";
    out += "set lmargin at screen " + at(matrixLeft, size.width) + "\n";
    out += "set rmargin at screen " + at(matrixLeft + side, size.width) + "\n";
    out += "set bmargin at screen " + at(matrixBottom, size.height) + "\n";
    out += "set tmargin at screen " + at(matrixBottom + side, size.height) + "\n";
    out += "set xrange [-0.5:" + last + "]\nset yrange [" + last + ":-0.5]\n";
    out +=
        "set tics nomirror\n"
        "set object 1 rectangle from graph 0,0 to graph 1,1 behind "
        "fillcolor rgb '#d0d0d0' fillstyle solid noborder\n";
    out += tics("x", players, order, 0, "rotate by 60 right ");
    out += tics("y", players, order, 0, "");
    out += "plot $" + block + " matrix using 1:2:($3 < 0 ? NaN : $3) with image notitle";
    if (order.size() <= mostLabelledCells) {
        for (const auto& [hidden, colour] :
             {std::pair{"$3 < 0 || $3 >= 50", "white"}, std::pair{"$3 < 50", "black"}}) {
            out += ", $" + block + " matrix using 1:2:(" + hidden + " ? '' : sprintf('%.0f', $3)) " +
                   "with labels textcolor rgb '" + colour + "' notitle";
        }
    }
    return out + extraPlots + "\n";
}

// How many of `players` a picture shows.
std::size_t shownOf(std::size_t players) { return std::min(players, mostPicturedPlayers); }

// "set title" with the picture's title and, when it shows only some of the
// players, a second line that says which.
std::string title(const std::string& text, std::size_t players, const char* which,
                  const char* listedIn) {
    std::string out = "set title " + quoted(text);
    if (players > mostPicturedPlayers)
        out += " . \"\\n\" . " + quoted(std::string(which) + " " + std::to_string(mostPicturedPlayers) +
                                     " of " + std::to_string(players) + " players; " + listedIn +
                                     " lists them all");
    return out + "\n";
}

}  // namespace

std::string ratingsScript(const std::vector<PlayerSource>& players,
                          const std::vector<Standing>& table) {
    std::string out = header("Each player's rating with its 95 % interval, the best at the top.",
                             "ratings", ratingsPictureSize(table.size()), "sans,10");
    out += "$ratings << EOD\n# rank rating low high\n";
    std::vector<std::size_t> order;
    const std::size_t shown = shownOf(table.size());
    for (std::size_t rank = 0; rank < shown; ++rank) {
        const Rating& r = table[rank].rating;
        out += std::to_string(rank + 1) + " " + number("%.1f", r.elo) + " " +
               number("%.1f", r.low) + " " + number("%.1f", r.high) + "\n";
        order.push_back(table[rank].player);
    }
    out +=
        "EOD\n";
    out += title("Bradley-Terry ratings on the Elo scale, with 95 % intervals", table.size(),
                 "the best", "ratings.csv");
    out += "set xlabel 'rating (Elo)'\nset grid xtics\nunset key\n";
    out += "set yrange [" + std::to_string(shown) + ".5:0.5]\n";
    out += tics("y", players, order, 1, "");
    out +=
        "plot $ratings using 2:1:3:4 with xerrorbars pointtype 7 pointsize 1.2 "
        "linecolor rgb '#1f4e9c'\n";
    return out;
}

std::string scoresScript(const std::vector<PlayerSource>& players, const LeagueResults& results,
                         const std::vector<Standing>& table) {
    std::vector<std::size_t> order;
    for (std::size_t rank = 0; rank < shownOf(table.size()); ++rank)
        order.push_back(table[rank].player);
    std::vector<std::vector<double>> cells(order.size(), std::vector<double>(order.size()));
    for (std::size_t r = 0; r < order.size(); ++r)
        for (std::size_t c = 0; c < order.size(); ++c)
            cells[r][c] = r == c ? noCell : 100.0 * results.headToHead(order[r], order[c]).score();
    std::string out = header(
        "Each row player's score against each column player, in rating "
        "order.",
        "scores", matrixPictureSize(order.size()), "sans,9");
    out += matrixBlock("scores", cells);
    out += title("Score of each row against each column (%), best first", table.size(), "the best",
                 "matches.csv");
    out += matrixPlot(players, order, "scores", "");
    return out;
}

std::string ciaoScript(const std::vector<PlayerSource>& players, const LeagueResults& results,
                       const std::vector<DominantStrategy>& dominant) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < shownOf(results.players); ++i) order.push_back(i);
    std::vector<std::vector<double>> cells(order.size(), std::vector<double>(order.size()));
    for (std::size_t r = 0; r < order.size(); ++r)
        for (std::size_t c = 0; c < order.size(); ++c)
            cells[r][c] = c < r ? 100.0 * results.headToHead(r, c).score() : noCell;
    std::string out = header("Each player's score against every earlier one, in the order given.",
                             "ciao", matrixPictureSize(order.size()), "sans,9");
    out += matrixBlock("ciao", cells);
    std::string marks;
    if (!dominant.empty()) {
        out += "$dominant << EOD\n";
        for (const DominantStrategy& d : dominant)
            if (d.player < order.size())
                out += std::to_string(d.player) + " " + std::to_string(d.player) + "\n";
        out += "EOD\nset key outside bottom center horizontal\n";
        marks =
            ", $dominant using 1:2 with points pointtype 5 pointsize 1.4 linecolor rgb "
            "'black' title 'dominant strategy'";
    }
    out += title("CIAO: score of each row against each earlier column (%)", results.players,
                 "the first", "matches.csv");
    out += matrixPlot(players, order, "ciao", marks);
    return out;
}

}  // namespace evoball
