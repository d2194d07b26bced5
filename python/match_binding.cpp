#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pybind11/numpy.h>

#include "controller/genotype_controller.hpp"
#include "python/bindings.hpp"
#include "python/genotype_value.hpp"
#include "python/initialised_caster.hpp"
#include "python/whole_number_argument.hpp"
#include "sim/frame.hpp"
#include "tools/run/trace_row.hpp"

namespace py = pybind11;

namespace evoball::python {

namespace {

// One match stepped from Python: the match that evoball-run builds for the
// same genotypes and --clock, kicked off once, then advanced frame by frame
// through the viewer's frame function with its counters.
struct SteppedMatch {
    Random random;  // before match, which keeps a pointer to it
    MatchState match;
    FrameCounters counters;  // right-edge goals are blue's, left-edge goals red's
    // The trace row of the latest frame: the match as its step left it,
    // which after a goal is the state before the kick-off that followed.
    std::array<double, traceValueCount> shown{};

    SteppedMatch(const Genotype& red, const Genotype& blue, std::uint32_t clock, bool ticking)
        : match(std::make_unique<GenotypeController>(red),
                std::make_unique<GenotypeController>(blue), random,
                ticking ? CalendarClock::ticking(clock) : CalendarClock::fixed(clock)) {
        match.kickOff();
        shown = traceValues(match);
    }

    int step() {
        return static_cast<int>(
            advanceFrame(match, counters, [this](const MatchState& stepped, StepResult) {
                shown = traceValues(stepped);
            }));
    }
};

}  // namespace

}  // namespace evoball::python

template <>
class pybind11::detail::type_caster<evoball::python::SteppedMatch>
    : public evoball::python::InitialisedCaster<evoball::python::SteppedMatch> {};

namespace evoball::python {

namespace {

// The names of a trace row's 16 doubles, in its order: the trace's header
// without its step and result columns.
const std::vector<std::string>& stateColumns() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> columns;
        std::string name;
        for (const char c : std::string_view(traceHeader)) {
            if (c == ',' || c == '\n') {
                columns.push_back(name);
                name.clear();
            } else {
                name += c;
            }
        }
        columns.erase(columns.begin(), columns.begin() + 2);  // step, result
        return columns;
    }();
    return names;
}

py::array_t<double> asArray(const std::array<double, traceValueCount>& values) {
    py::array_t<double> out(traceValueCount);
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

void setTraceRow(SteppedMatch& m, py::handle row) {
    // NumPy's own conversion, so that what it cannot read raises its error.
    const py::array_t<double> array =
        py::module_::import("numpy").attr("asarray")(row, py::arg("dtype") = "float64");
    if (array.ndim() != 1 || array.shape(0) != traceValueCount) {
        throw py::value_error("a match state is " + std::to_string(traceValueCount) +
                              " numbers, not an array of shape " +
                              py::str(py::tuple(array.attr("shape"))).cast<std::string>());
    }
    std::array<double, traceValueCount> values{};
    std::copy(array.data(), array.data() + traceValueCount, values.begin());
    // No match from a kick-off holds an infinity or a NaN, and the sign of
    // a NaN that arithmetic on one gives differs between compilers: such a
    // state would be the one state whose steps are not the same in every
    // build.
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (!std::isfinite(values[k])) {
            throw py::value_error("a match state is " + std::to_string(traceValueCount) +
                                  " finite numbers, and " + stateColumns()[k] + " is " +
                                  py::repr(py::float_(values[k])).cast<std::string>());
        }
    }
    setTraceValues(m.match, values);
    m.shown = values;
}

}  // namespace

void bindMatch(py::module_& module) {
    py::tuple columns(stateColumns().size());
    for (std::size_t k = 0; k < stateColumns().size(); ++k) columns[k] = py::str(stateColumns()[k]);
    module.attr("STATE_COLUMNS") = columns;
    module.attr("PLAY_ON") = static_cast<int>(StepResult::playOn);
    module.attr("RIGHT_GOAL") = static_cast<int>(StepResult::rightGoal);
    module.attr("LEFT_GOAL") = static_cast<int>(StepResult::leftGoal);

    py::class_<SteppedMatch>(module, "Match",
                             "One match, stepped one frame at a time: bit for bit the match "
                             "evoball-run plays with the same genotypes and --clock.")
        .def(py::init([](py::handle red, py::handle blue, py::handle clock, bool ticking) {
                 return std::make_unique<SteppedMatch>(genotypeArgument(red, "red"),
                                                       genotypeArgument(blue, "blue"),
                                                       clockSecondArgument(clock, "clock"), ticking);
             }),
             py::arg("red"), py::arg("blue"), py::arg("clock"), py::kw_only(),
             py::arg("ticking") = false,
             "Red and blue genotypes and the calendar second (0 to 4294967295) that every "
             "kick-off reads, as evoball-run --clock; with ticking=True a clock ticking from "
             "that second, as evoball-run --clock-from: a kick-off reads it plus the whole "
             "simulated seconds played. The match is kicked off once.")
        .def("step", &SteppedMatch::step,
            "Plays one frame of 0.03 s and counts it: returns 0 (play on), 1 (goal at the "
            "right edge, blue's) or 2 (goal at the left edge, red's). After a goal the match "
            "kicks off again.")
        .def(
            "state", [](const SteppedMatch& m) { return asArray(m.shown); },
            "The 16 doubles of the latest frame's trace row, in its column order "
            "(STATE_COLUMNS): the match as the step left it. After a goal that is the ball "
            "over the line, before the kick-off.")
        .def(
            "get_state", [](const SteppedMatch& m) { return asArray(traceValues(m.match)); },
            "The 16 doubles, in STATE_COLUMNS order, that the next step starts from: the "
            "same as state() except after a goal, when it is the kick-off.")
        .def("set_state", &setTraceRow, py::arg("state"),
             "Puts 16 numbers in STATE_COLUMNS order into the bodies and control forces, so "
             "the next step starts from them; steps and score stay. Anything that is not 16 "
             "finite numbers raises ValueError and leaves the match as it was.")
        .def_property_readonly(
            "score",
            [](const SteppedMatch& m) {
                return py::make_tuple(m.counters.leftGoals, m.counters.rightGoals);
            },
            "(red's goals, blue's goals). Red scores over the left edge, blue over the right; "
            "evoball-run's line 'score R : L' shows them the other way round.")
        .def_property_readonly(
            "steps", [](const SteppedMatch& m) { return m.counters.steps; }, "Frames played.")
        // A match holds controllers and counters that no pickle restores:
        // refused under every protocol (without this, protocols 0 and 1
        // abort the interpreter inside pybind11).
        .def("__reduce__", [](const py::object& self) -> py::object {
            throw py::type_error("cannot pickle '" +
                                 py::str(py::type::of(self).attr("__name__")).cast<std::string>() +
                                 "' object");
        });
}

}  // namespace evoball::python
