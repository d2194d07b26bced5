/*
 * Renders a played league as CSV tables and as an aligned table for people, each returned as one
 * string for the caller to write or print. `players` stays in the order given, while a Standing or
 * a DominantStrategy carries the index of its player, so names are looked up by that index and a
 * row's place in its table gives only the rank or level. Names enter the CSV text through
 * csvField, so a comma in a name cannot shift the columns.
 */
#include "tools/league/league_report.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace evoball {

namespace {

// The attribute lets the compiler check each call's values against its pattern; it counts from 1,
// so the pattern is argument 1 and the values start at 2.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    // The measuring pass uses up `args`, so the writing pass needs a copy taken before it.
    va_list again;
    va_copy(again, args);
    // With no buffer this only measures: the length without the final null, or a negative number
    // on an error, which gives an empty text below.
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    // The size includes the final null, which lands on the string's own terminator.
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

double percent(double score) { return 100.0 * score; }

// "%.1f" of a rating, without the "-0.0" that a tiny negative rounds to.
std::string oneDecimal(double value) {
    std::string text = format("%.1f", value);
    // Compared after rounding: -0.04 prints as "-0.0" and loses its sign, -0.1 keeps it.
    if (text == "-0.0") text = "0.0";
    return text;
}

// "note: a, b and c have the same bits; each is rated as a player of its
// own" for each set of players with one genotype, in the order given.
std::string sameBitsNotes(const std::vector<PlayerSource>& players) {
    std::string out;
    for (std::size_t first = 0; first < players.size(); ++first) {
        // The first player of a set refers to itself, so each set is noted once, at that player;
        // the later ones refer back to it and are passed over.
        if (players[first].sameBitsAs != first) continue;
        std::vector<std::string> names;
        for (const PlayerSource& p : players)
            if (p.sameBitsAs == first) names.push_back(p.name);
        std::string list;
        // With three names, k = 1 is preceded by a comma and k = 2, the last, by " and ", giving
        // "a, b and c".
        for (std::size_t k = 0; k < names.size(); ++k)
            list += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
        out += "note: " + list + " have the same bits; each is rated as a player of its own\n";
    }
    return out;
}

}  // namespace

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside the field is written twice: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string matchesCsv(const std::vector<PlayerSource>& players, const LeagueResults& results) {
    std::string out = "red,blue,wins,draws,losses,goals_for,goals_against\n";
    for (std::size_t red = 0; red < results.players; ++red)
        for (std::size_t blue = 0; blue < results.players; ++blue) {
            // Nobody plays itself, so 3 players give 6 rows.
            if (red == blue) continue;
            const PairResults& p = results.at(red, blue);
            out += csvField(players[red].name) + ',' + csvField(players[blue].name) +
                   format(",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 "\n", p.tally.wins,
                          p.tally.draws, p.tally.losses, p.goalsFor, p.goalsAgainst);
        }
    return out;
}

std::string ratingsCsv(const std::vector<PlayerSource>& players,
                       const std::vector<Standing>& table) {
    std::string out =
        "rank,name,rating,low,high,score_pct,wins,draws,losses,worst_opponent,worst_score_pct,"
        "same_bits_as\n";
    for (std::size_t rank = 0; rank < table.size(); ++rank) {
        const Standing& s = table[rank];
        out += format("%zu,", rank + 1) + csvField(players[s.player].name) + ',' +
               oneDecimal(s.rating.elo) + ',' + oneDecimal(s.rating.low) + ',' +
               oneDecimal(s.rating.high) +
               format(",%.1f,%" PRId64 ",%" PRId64 ",%" PRId64 ",", percent(s.total.score()),
                      s.total.wins, s.total.draws, s.total.losses) +
               csvField(players[s.worstOpponent].name) + format(",%.1f,", percent(s.worstScore));
        // The first player of a set gets its own name here: if players 0 and 2 share their bits,
        // both rows name player 0.
        const std::size_t same = players[s.player].sameBitsAs;
        out += (same == noPlayer ? std::string() : csvField(players[same].name)) + '\n';
    }
    return out;
}

std::string ratingsText(const std::vector<PlayerSource>& players,
                        const std::vector<Standing>& table) {
    // 4 is the length of the heading "name", the least this column can be.
    std::size_t nameWidth = 4;
    for (const PlayerSource& p : players) nameWidth = std::max(nameWidth, p.name.size());
    const int width = static_cast<int>(nameWidth);
    std::string out =
        format("%4s  %-*s  %7s  %-18s  %7s  %5s  %5s  %6s  %s\n", "rank", width, "name", "rating",
               "95 % interval", "score", "wins", "draws", "losses", "worst opponent (score)");
    for (std::size_t rank = 0; rank < table.size(); ++rank) {
        const Standing& s = table[rank];
        // Joined first so that it can be padded as one column: 1 + 7 + 2 + 7 + 1 = 18 characters,
        // the width of its heading.
        const std::string interval =
            format("[%7s, %7s]", oneDecimal(s.rating.low).c_str(), oneDecimal(s.rating.high).c_str());
        out += format("%4zu  %-*s  %7s  %-18s  %5.1f %%  %5" PRId64 "  %5" PRId64 "  %6" PRId64
                      "  %s (%.1f %%)\n",
                      rank + 1, width, players[s.player].name.c_str(),
                      oneDecimal(s.rating.elo).c_str(), interval.c_str(), percent(s.total.score()),
                      s.total.wins, s.total.draws, s.total.losses,
                      players[s.worstOpponent].name.c_str(), percent(s.worstScore));
    }
    return out + sameBitsNotes(players);
}

std::string dominanceCsv(const std::vector<PlayerSource>& players, const LeagueResults& results,
                         const std::vector<DominantStrategy>& dominant) {
    std::string out = "level,name,position,hardest,wins,draws,losses,p_value\n";
    for (std::size_t level = 0; level < dominant.size(); ++level) {
        const DominantStrategy& d = dominant[level];
        out += format("%zu,", level + 1) + csvField(players[d.player].name) +
               format(",%zu,", d.player + 1);
        // The first strategy has no earlier one to be compared with. The position already ended in
        // a comma, so four more leave the five remaining fields empty.
        if (level == 0) {
            out += ",,,,\n";
            continue;
        }
        // Both colours together, unlike the rows of matches.csv, which keep them apart.
        const MatchTally h = results.headToHead(d.player, d.hardest);
        out += csvField(players[d.hardest].name) + format(",%" PRId64 ",%" PRId64 ",%" PRId64
                                                          ",%.3g\n",
                                                          h.wins, h.draws, h.losses, d.pValue);
    }
    return out;
}

}  // namespace evoball
