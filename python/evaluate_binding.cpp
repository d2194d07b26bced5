#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/numpy.h>

#include "python/bindings.hpp"
#include "python/genotype_value.hpp"
#include "python/whole_number_argument.hpp"
#include "farm/cores.hpp"
#include "match/match_clocks.hpp"
#include "match/match_play.hpp"
#include "farm/match_pool.hpp"

namespace py = pybind11;

namespace evoball::python {

namespace {

// Most frames one match can be asked for: the frame counters are 64-bit.
constexpr std::uint64_t mostSteps = INT64_MAX;

// Most worker threads: beyond the cores there is nothing to gain, and a
// thread per match of a large batch would only cost memory.
constexpr std::uint64_t mostJobs = 1024;

// Seconds between two looks, while matches play, for a signal such as
// Ctrl-C that the interpreter has received: the longest an interrupt waits
// before the matches stop, besides the matches in play.
constexpr double signalCheckInterval = 0.1;

// Goals of one match in the order the results give them.
constexpr int redColumn = 0;
constexpr int blueColumn = 1;

// The genotypes of the pairs, each distinct genotype copied once, and the
// index pairs into them.
struct PairTable {
    std::vector<Genotype> genotypes;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
};

PairTable pairTable(py::handle pairs) {
    PairTable table;
    // Keyed by the bits, not by the Python object: the pairs may come from
    // a generator whose genotypes are freed once read, and a later genotype
    // can then sit at a freed one's address.
    std::map<Genotype, std::size_t> seen;
    const auto indexOf = [&](py::handle genotype, const char* name) {
        const Genotype& bits = genotypeArgument(genotype, name);
        const auto [place, added] = seen.try_emplace(bits, table.genotypes.size());
        if (added) table.genotypes.push_back(bits);
        return place->second;
    };
    for (const py::handle pair : py::iter(pairs)) {
        if (!py::isinstance<py::sequence>(pair) || py::len(pair) != 2) {
            throw py::value_error("each pair must be (red, blue), two evoball.Genotype values");
        }
        const auto sides = py::reinterpret_borrow<py::sequence>(pair);
        const std::size_t red = indexOf(sides[0], "the red side of a pair");
        const std::size_t blue = indexOf(sides[1], "the blue side of a pair");
        table.pairs.emplace_back(red, blue);
    }
    return table;
}

// Clock seconds out of an integer array or sequence of one dimension.
std::vector<std::uint32_t> clockSeconds(py::handle clocks) {
    const py::array array = py::module_::import("numpy").attr("asarray")(clocks);
    const char kind = array.dtype().kind();
    if (array.ndim() != 1 || (array.size() > 0 && kind != 'i' && kind != 'u')) {
        throw py::value_error("clocks must be a one-dimensional sequence of whole numbers");
    }
    std::vector<std::uint32_t> seconds;
    seconds.reserve(static_cast<std::size_t>(array.size()));
    for (const py::handle clock : array) seconds.push_back(clockSecondArgument(clock, "a clock"));
    return seconds;
}

int jobCount(py::handle jobs) {
    if (jobs.is_none()) return evoball::coresAvailable();
    return static_cast<int>(wholeNumberArgument(jobs, "jobs", 1, mostJobs));
}

// Every pair at every clock, on `jobs` threads with the interpreter free:
// goals[p, c] = (red's goals, blue's goals) of pair p at clock c.
py::array_t<std::int32_t> evaluate(py::handle pairs, py::handle steps, py::handle clocks,
                                   py::handle jobs) {
    const PairTable table = pairTable(pairs);
    const auto frames = static_cast<std::int64_t>(wholeNumberArgument(steps, "steps", mostSteps));
    const std::vector<std::uint32_t> seconds = clockSeconds(clocks);
    const int threads = jobCount(jobs);

    std::vector<MatchJob> matches;
    matches.reserve(table.pairs.size() * seconds.size());
    for (const auto& [red, blue] : table.pairs) {
        for (const std::uint32_t second : seconds) matches.push_back({red, blue, second, frames});
    }
    std::vector<MatchOutcome> outcomes;
    {
        py::gil_scoped_release free;
        MatchPool pool(threads);
        pool.start(table.genotypes, std::move(matches));
        // A signal's exception (Ctrl-C's KeyboardInterrupt) ends the wait;
        // the pool's end then stops the matches in play within a tenth of
        // a second of their play.
        outcomes = pool.finish(
            [](std::size_t) {
                py::gil_scoped_acquire held;
                if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            },
            signalCheckInterval);
    }

    py::array_t<std::int32_t> goals(
        {static_cast<py::ssize_t>(table.pairs.size()), static_cast<py::ssize_t>(seconds.size()),
         py::ssize_t{2}});
    auto write = goals.mutable_unchecked<3>();
    std::size_t m = 0;
    for (py::ssize_t p = 0; p < write.shape(0); ++p) {
        for (py::ssize_t c = 0; c < write.shape(1); ++c, ++m) {
            write(p, c, redColumn) = outcomes[m].redGoals;
            write(p, c, blueColumn) = outcomes[m].blueGoals;
        }
    }
    return goals;
}

// One match, the interpreter free while it plays. About every tenth of a
// second of play the match looks for a signal the interpreter has received:
// Ctrl-C's KeyboardInterrupt ends it.
py::tuple play(py::handle red, py::handle blue, py::handle steps, py::handle clock) {
    const Genotype& redBits = genotypeArgument(red, "red");
    const Genotype& blueBits = genotypeArgument(blue, "blue");
    const auto frames = static_cast<std::int64_t>(wholeNumberArgument(steps, "steps", mostSteps));
    const std::uint32_t second = clockSecondArgument(clock, "clock");
    std::optional<MatchOutcome> outcome;
    {
        py::gil_scoped_release free;
        outcome = playMatchUnlessStopped(redBits, blueBits, second, frames, [] {
            py::gil_scoped_acquire held;
            return PyErr_CheckSignals() != 0;
        });
    }
    // Stopped: the signal handler's exception is set.
    if (!outcome) throw py::error_already_set();
    return py::make_tuple(outcome->redGoals, outcome->blueGoals);
}

// The clock seconds of evoball-tally's matches for --clock-seed seed.
py::array_t<std::uint32_t> tallyClocks(py::handle seed, py::handle count) {
    const std::uint64_t key = wholeNumberArgument(seed, "seed", UINT64_MAX);
    const std::uint64_t n = wholeNumberArgument(count, "count", INT32_MAX);
    py::array_t<std::uint32_t> clocks(static_cast<py::ssize_t>(n));
    std::uint32_t* out = clocks.mutable_data();
    for (std::uint64_t m = 0; m < n; ++m) out[m] = tallyClockSecond(key, m);
    return clocks;
}

}  // namespace

void bindEvaluate(py::module_& module) {
    module.def("play", &play, py::arg("red"), py::arg("blue"), py::arg("steps"),
               py::arg("clock"),
               "play(red: Genotype, blue: Genotype, steps: int, clock: int) -> tuple[int, int]\n\n"
               "Plays one match of `steps` frames at the clock second `clock` and returns "
               "(red's goals, blue's goals), the score a Match stepped as often reaches.");
    module.def("evaluate", &evaluate, py::arg("pairs"), py::arg("steps"), py::arg("clocks"),
               py::arg("jobs") = py::none(),
               "evaluate(pairs: Iterable[tuple[Genotype, Genotype]], steps: int, clocks: "
               "Sequence[int], jobs: int | None = None) -> numpy.ndarray\n\n"
               "Plays every (red, blue) pair of Genotypes at every clock second, `steps` "
               "frames each, on `jobs` threads (all cores when None) with the interpreter's "
               "lock released. Returns an int32 array of shape (pairs, clocks, 2): red's and "
               "blue's goals. The results do not depend on jobs.");
    module.def("tally_clocks", &tallyClocks, py::arg("seed"), py::arg("count"),
               "tally_clocks(seed: int, count: int) -> numpy.ndarray\n\n"
               "The clock seconds of the first `count` matches that evoball-tally plays with "
               "--clock-seed seed, as a uint32 array.");
}

}  // namespace evoball::python
