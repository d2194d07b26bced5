/*
 * Lets Python play a match frame by frame, each side steered by a genotype, a Python callable or a
 * force given to every step. A step collects and checks the forces, stores them in the stepped
 * match and then advances it; run repeats this and returns the trace rows added meanwhile. Two
 * flags on the match guard it: what changes it goes through use(), what only looks at it through
 * read(). A trace row is 18 doubles, the step and the result followed by the 16 state values, so
 * code that wants the state skips two columns.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pybind11/numpy.h>

#include "python/bindings.hpp"
#include "python/genotype_value.hpp"
#include "python/initialised_caster.hpp"
#include "python/match_arguments.hpp"
#include "python/picture_binding.hpp"
#include "python/stepped_match.hpp"
#include "python/typed_argument.hpp"
#include "python/whole_number_argument.hpp"
#include "files/trace_file.hpp"

namespace py = pybind11;

namespace evoball::python {

namespace {

// Most frames one run can be asked for: the rows of a run are held in
// memory, 144 bytes a frame.
constexpr std::uint64_t mostRunSteps = std::uint64_t{1} << 32;

// A Match as Python holds it: the stepped match and the policies of the
// sides that a Python callable steers (None for the others).
struct PythonMatch {
    // Filled by makeMatch before Python gets the object and not reset here, so use() and read()
    // dereference it without a test.
    std::unique_ptr<SteppedMatch> core;
    py::object redPolicy;
    py::object bluePolicy;
    // While a step or a run plays, a policy it calls may read the match
    // but not step or change it; while run has let go of the interpreter's
    // lock (released), another thread may not even read it.
    bool busy = false;
    bool released = false;

    // The way in for whatever changes the match. It tests busy alone, which is enough for a
    // released run too, since run sets busy before it sets released.
    SteppedMatch& use() const {
        if (busy) {
            throw py::value_error("this Match is in the middle of a step or a run; it can be "
                                  "stepped or changed again when that returns");
        }
        return *core;
    }
    // Allowed while busy: a policy is called between frames with the interpreter's lock held, so
    // it finds a whole frame. Only a run without the lock could be changing the match during the
    // read.
    const SteppedMatch& read() const {
        if (released) {
            throw py::value_error("this Match is in the middle of a run on another thread");
        }
        return *core;
    }

    const py::object& policy(bool isRed) const { return isRed ? redPolicy : bluePolicy; }
    // A side whose force is given to step: no genotype and no policy.
    bool takesForce(bool isRed) const {
        // given() is non-null for a policy's side as well, because makeMatch passes no genotype
        // for it; the second test tells a policy from None.
        return core->given(isRed) != nullptr && policy(isRed).is_none();
    }
};

// Marks a match busy for its lifetime.
class BusyWhile {
public:
    // use() throws before busy is set. A policy that calls step on its own match therefore fails
    // here, and as the constructor did not finish, no destructor runs to clear the flag that the
    // outer step still needs.
    explicit BusyWhile(PythonMatch& m) : match(m) {
        match.use();
        match.busy = true;
    }
    // Runs on exceptions too, so a policy that raises leaves a match that can be stepped again.
    ~BusyWhile() { match.busy = false; }
    // A copy's destructor would clear busy while the first guard is still in use.
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    PythonMatch& match;
};

}  // namespace

}  // namespace evoball::python

// This stands between two halves of the namespace because a specialisation must be declared
// outside evoball::python and before the first code that converts a PythonMatch, or pybind11's
// general caster would be used.
template <>
class pybind11::detail::type_caster<evoball::python::PythonMatch>
    : public evoball::python::InitialisedCaster<evoball::python::PythonMatch> {};

namespace evoball::python {

namespace {

// The names of a trace row's 16 doubles, in its order: the trace's header
// without its step and result columns.
const std::vector<std::string>& traceColumnNames() {
    // Built on the first call and kept, so the references that stateColumn hands out stay valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> columns;
        std::string name;
        for (const char c : std::string_view(traceHeader)) {
            // The newline ends the last name as a comma ends the others; without it in the header,
            // the last column would be lost.
            if (c == ',' || c == '\n') {
                columns.push_back(name);
                name.clear();
            } else {
                name += c;
            }
        }
        return columns;
    }();
    return names;
}

// k counts state values from 0 to 15: the 2 skips step and result, so k = 0 names the third trace
// column.
const std::string& stateColumn(std::size_t k) { return traceColumnNames()[k + 2]; }

py::array_t<double> asArray(const std::array<double, traceValueCount>& values) {
    py::array_t<double> out(traceValueCount);
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

void setTraceRow(PythonMatch& m, py::handle row) {
    // NumPy's own conversion, so that what it cannot read raises its error.
    const py::array_t<double> array =
        py::module_::import("numpy").attr("asarray")(row, py::arg("dtype") = "float64");
    if (array.ndim() != 1 || array.shape(0) != traceValueCount) {
        throw py::value_error("a match state is " + std::to_string(traceValueCount) +
                              " numbers, not an array of shape " + shapeText(array));
    }
    std::array<double, traceValueCount> values{};
    std::copy(array.data(), array.data() + traceValueCount, values.begin());
    // No match from a kick-off holds an infinity or a NaN, and the sign of
    // a NaN that arithmetic on one gives differs between compilers: such a
    // state would be the one state whose steps are not the same in every
    // build.
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Tested before the match is touched, and the message names the first column at fault.
        if (!std::isfinite(values[k])) {
            throw py::value_error("a match state is " + std::to_string(traceValueCount) +
                                  " finite numbers, and " + stateColumn(k) + " is " +
                                  py::repr(py::float_(values[k])).cast<std::string>());
        }
    }
    // The busy test comes after the conversion, which can run Python code, and right before the
    // writes. A state refused for its shape, its numbers or a busy match thus changes nothing.
    SteppedMatch& core = m.use();
    setTraceValues(core.match, values);
    // Keeps state() in agreement with get_state() after the change. No trace row is added here, so
    // trace() still holds only what it held before.
    core.shown = values;
}

// A side of Match(...): a Genotype, a callable policy or None.
struct SideArgument {
    // Points into the Python Genotype, so it is good only while that object lives; null for a
    // policy or None.
    const Genotype* bits = nullptr;
    py::object policy = py::none();
};

SideArgument sideArgument(py::handle value, const char* name) {
    SideArgument side;
    if (value.is_none()) return side;
    if (py::isinstance<GenotypeValue>(value)) {
        // A Genotype made by __new__ alone passes the isinstance test above; the conversion in
        // genotypeArgument refuses it with TypeError.
        side.bits = &genotypeArgument(value, name);
        return side;
    }
    if (PyCallable_Check(value.ptr()) == 0) {
        throw py::type_error(std::string(name) +
                             " must be an evoball.Genotype, a callable policy(observation) -> "
                             "force, or None, not " + typeName(value));
    }
    // Takes a reference of its own, so a lambda passed straight to Match(...) lives as long as the
    // match does.
    side.policy = py::reinterpret_borrow<py::object>(value);
    return side;
}

// Reads and checks every argument before building anything, in the order red, blue, clock, so the
// first bad one is the one reported. A policy's side reaches SteppedMatch with null bits, just
// like a None side: its answers are later stored as given forces.
std::unique_ptr<PythonMatch> makeMatch(const SideObject& red, const SideObject& blue,
                                       const WholeObject& clock, bool ticking) {
    SideArgument redSide = sideArgument(red.value, "red");
    SideArgument blueSide = sideArgument(blue.value, "blue");
    const std::uint32_t second = clockSecondArgument(clock.value, "clock");
    auto m = std::make_unique<PythonMatch>();
    m->core = std::make_unique<SteppedMatch>(redSide.bits, blueSide.bits, second, true, ticking);
    m->redPolicy = std::move(redSide.policy);
    m->bluePolicy = std::move(blueSide.policy);
    return m;
}

// Every force of the next step, read and checked before anything moves: the
// given ones for sides without a controller, then each policy's answer.
void prepareForces(PythonMatch& m, py::handle redForce, py::handle blueForce) {
    // Collected here first and stored in the match by the last loop only, so an error on either
    // side leaves both sides' stored forces as they were.
    std::array<Vec2, 2> forces{};
    const std::array<py::handle, 2> given{redForce, blueForce};
    for (int side = 0; side < 2; ++side) {
        const bool isRed = side == 0;
        const char* name = isRed ? "red_force" : "blue_force";
        const char* colour = isRed ? "red" : "blue";
        if (m.takesForce(isRed)) {
            if (given[side].is_none()) {
                throw py::value_error(std::string(name) + " is missing: " + colour +
                                      " has no controller, so step needs its force");
            }
            // A side with a genotype or a policy refuses a force instead of ignoring it, so a
            // caller who mixes up the sides hears of it.
            forces[side] = forceArgument(given[side], name);
        } else if (!given[side].is_none()) {
            throw py::value_error(std::string(name) + " must be None: " + colour +
                                  " has a controller of its own");
        }
    }
    // A loop of its own, so that no policy is called when a given force is missing or wrong.
    for (int side = 0; side < 2; ++side) {
        const bool isRed = side == 0;
        if (m.policy(isRed).is_none()) continue;
        // Red's policy is asked first, but blue's sees the same instant: nothing has moved or been
        // stored yet. An exception from the policy passes through from here.
        const py::object answer = m.policy(isRed)(observationDict(m.core->observe(isRed)));
        forces[side] = forceArgument(answer, isRed ? "red's policy's force" : "blue's policy's force");
    }
    for (int side = 0; side < 2; ++side) {
        const bool isRed = side == 0;
        // Null for a side with a genotype, which is skipped. The others' forces are in the side's
        // own view and are turned into the field's before they are stored.
        if (GivenForce* force = m.core->given(isRed)) force->next = fieldForce(forces[side], isRed);
    }
}

int step(PythonMatch& m, const ForceObject& redForce, const ForceObject& blueForce) {
    // Busy must be set before the forces are read, because both converting a force and calling a
    // policy can run Python code that reaches this match again.
    const BusyWhile playing(m);
    prepareForces(m, redForce.value, blueForce.value);
    return static_cast<int>(m.core->step());
}

// Copies the rows from firstRow to the end, so the array stays valid when rows grows later.
// firstRow must not exceed the row count, or the unsigned subtraction wraps. Example: with 16 rows
// stored and firstRow 11, count is 288 / 18 - 11 = 5 and copying starts at double 198.
py::array_t<double> rowsFrom(const SteppedMatch& core, std::size_t firstRow) {
    const std::size_t count = core.rows.size() / SteppedMatch::traceColumns - firstRow;
    py::array_t<double> out({static_cast<py::ssize_t>(count),
                             static_cast<py::ssize_t>(SteppedMatch::traceColumns)});
    std::copy(core.rows.begin() + static_cast<std::ptrdiff_t>(firstRow * SteppedMatch::traceColumns),
              core.rows.end(), out.mutable_data());
    return out;
}

py::array_t<double> run(PythonMatch& m, const WholeObject& steps, bool untilGoal) {
    const std::uint64_t frames = wholeNumberArgument(steps.value, "steps", mostRunSteps);
    for (const bool isRed : {true, false}) {
        // Tested for both sides up front, since with no policy in play prepareForces is not called
        // and could not refuse a side that lacks its force.
        if (m.takesForce(isRed)) {
            throw py::value_error(std::string("run needs a controller on each side, and ") +
                                  (isRed ? "red" : "blue") +
                                  " has none: give its force to step instead");
        }
    }
    const BusyWhile playing(m);
    SteppedMatch& core = *m.core;
    // The number of rows before the first frame, which is the index of the first row this run
    // adds. With steps = 0 it equals the final count and the result has shape (0, 18).
    const std::size_t first = core.rows.size() / SteppedMatch::traceColumns;
    const bool callsPython = !m.redPolicy.is_none() || !m.bluePolicy.is_none();
    const auto play = [&] {
        for (std::uint64_t frame = 0; frame < frames; ++frame) {
            if (callsPython) prepareForces(m, py::none(), py::none());
            // The frame is played before untilGoal is looked at, so the frame with the goal is
            // part of the returned rows.
            if (core.step() != StepResult::playOn && untilGoal) break;
        }
    };
    if (callsPython) {
        // If a policy raises at some frame, run returns nothing, but the frames before it stay
        // played and their rows stay in trace().
        play();
    } else {
        // Two genotypes: the frames need nothing of the interpreter.
        m.released = true;
        {
            // The inner block ends by taking the lock back, so released is both set and cleared
            // with the lock held, where another Python thread's read() can rely on it.
            py::gil_scoped_release free;
            play();
        }
        m.released = false;
    }
    return rowsFrom(core, first);
}

void writeTrace(const PythonMatch& m, py::handle path) {
    const std::string name = pathArgument(path);
    TraceFile trace;
    if (!trace.open(name)) throw py::value_error(trace.error());
    // sizeof counts the string's closing null character, which must not go into the file.
    const std::size_t headerLength = sizeof traceHeader - 1;
    std::copy(traceHeader, traceHeader + headerLength, trace.reserve(headerLength));
    trace.commit(headerLength);
    const std::vector<double>& rows = m.read().rows;
    // Stops early once the trace is no longer good; the error is raised after finish() below.
    for (std::size_t r = 0; r + SteppedMatch::traceColumns <= rows.size() && trace.good();
         r += SteppedMatch::traceColumns) {
        TraceRow row;
        // Rows hold doubles throughout, so step and result are cast back to whole numbers; a
        // double holds each whole number up to 2^53 exactly.
        row.step = static_cast<std::uint64_t>(rows[r]);
        row.result = static_cast<int>(rows[r + 1]);
        const auto places = traceRowValues(row);
        // places holds pointers to the row's own fields, so writing through them fills row. The 2
        // again skips step and result.
        for (int k = 0; k < traceValueCount; ++k) *places[k] = rows[r + 2 + k];
        // Room for the longest row is reserved, the text is written into it, and only the length
        // really used is committed.
        trace.commit(formatTraceRow(trace.reserve(traceRowCapacity), row));
    }
    if (!trace.finish()) throw py::value_error(trace.error());
}

}  // namespace

// Sets the module's constants and then the Match class. The constants come from the trace header
// and StepResult, so Python code that uses them instead of bare numbers follows a change of
// either.
void bindMatch(py::module_& module) {
    py::tuple columns(traceValueCount);
    for (int k = 0; k < traceValueCount; ++k) columns[k] = py::str(stateColumn(k));
    module.attr("STATE_COLUMNS") = columns;
    py::tuple traceColumns(traceColumnNames().size());
    for (std::size_t k = 0; k < traceColumnNames().size(); ++k) {
        traceColumns[k] = py::str(traceColumnNames()[k]);
    }
    module.attr("TRACE_COLUMNS") = traceColumns;
    module.attr("PLAY_ON") = static_cast<int>(StepResult::playOn);
    module.attr("RIGHT_GOAL") = static_cast<int>(StepResult::rightGoal);
    module.attr("LEFT_GOAL") = static_cast<int>(StepResult::leftGoal);

    py::class_<PythonMatch>(module, "Match",
                            "Match(red: Genotype | Callable | None, blue: Genotype | Callable | "
                            "None, clock: int)\n\n"
                            "One match, stepped one frame at a time: bit for bit the match "
                            "evoball-run plays with the same genotypes and --clock. Each side is "
                            "a Genotype, a callable policy(observation) -> force called before "
                            "every step with what observation(side) returns, or None, whose "
                            "force is given to every step. A force is two finite numbers in the "
                            "side's own view (blue sees the field mirrored left to right); the "
                            "physics scales every non-zero force to the maximum force, and "
                            "(0, 0) stands still.")
        .def(py::init(&makeMatch), py::arg("red"), py::arg("blue"), py::arg("clock"), py::kw_only(),
             py::arg("ticking") = false,
             "Match(red: Genotype | Callable | None, blue: Genotype | Callable | None, clock: int, "
             "*, ticking: bool = False)"
             "\n\nred, blue: Genotype, callable or None; clock: the calendar second (0 to "
             "4294967295) that every kick-off reads, as evoball-run --clock; with ticking=True a "
             "clock ticking from that second, as evoball-run --clock-from: a kick-off reads it "
             "plus the whole simulated seconds played. The match is kicked off once.")
        .def("step", &step, py::arg("red_force") = py::none(), py::arg("blue_force") = py::none(),
             "step(red_force=None, blue_force=None) -> int\n\n"
             "Plays one frame of 0.03 s and counts it: returns 0 (play on), 1 (goal at the "
             "right edge, blue's) or 2 (goal at the left edge, red's). After a goal the match "
             "kicks off again. A side without a controller needs its force, a side with one "
             "takes none; a force that is not two finite numbers raises ValueError, and a "
             "policy's exception passes through, before anything moves.")
        .def(
            "observation",
            [](const PythonMatch& m, const TextObject& side) {
                // Uses the same observe() as prepareForces, so a policy may call it for the other
                // side and gets the same instant as its own argument shows.
                return observationDict(m.read().observe(sideArgumentName(side.value)));
            },
            py::arg("side"),
            "observation(side: str) -> dict\n\n"
            "What side ('red' or 'blue') perceives before the next step, bit for bit what its "
            "genotype controller would: 'directions', the 16 direction entries (16 x 2); "
            "'features', the 128 features; 'ball', 'self', 'opponent': x, y, vx, vy in the "
            "side's view. All float64 arrays.")
        .def("run", &run, py::arg("steps"), py::arg("until_goal") = false,
             "run(steps: int, until_goal: bool = False) -> numpy.ndarray\n\n"
             "Plays steps frames (stopping after the first goal if until_goal) with the sides' "
             "own controllers and returns their trace rows, shape (frames, 18), columns "
             "TRACE_COLUMNS: exactly the rows evoball-run --trace writes for them.")
        .def(
            "trace", [](const PythonMatch& m) { return rowsFrom(m.read(), 0); },
            "trace() -> numpy.ndarray\n\n"
            "Every trace row since the kick-off, row 0 (the kick-off) first, shape "
            "(steps + 1, 18): evoball-run --trace's rows for the same match.")
        .def("write_trace", &writeTrace, py::arg("path"),
             "write_trace(path) -> None\n\n"
             "Writes trace() as evoball-run --trace writes its file, whole or not at all, for "
             "evoball-watch --trace and evoball-record. A file that cannot be written raises "
             "ValueError naming it.")
        .def(
            "picture",
            [](const PythonMatch& m, const WholeObject& width, const WholeObject& height) {
                const auto name = [&](bool isRed) -> std::string {
                    // Null means the side has a genotype. A Genotype against None, for example,
                    // gives the caption "genotype vs given forces".
                    if (m.read().given(isRed) == nullptr) return "genotype";
                    return m.policy(isRed).is_none() ? "given forces" : "policy";
                };
                return matchPicture(m.read(), name(true) + " vs " + name(false), width.value,
                                    height.value);
            },
            py::arg("width") = 720, py::arg("height") = 720,
            "picture(width: int = 720, height: int = 720) -> numpy.ndarray\n\n"
            "The picture evoball-record draws of the match as the latest step left it, by the "
            "same painter: a uint8 array of shape (height, width, 3), RGB, row 0 at the top.")
        .def(
            "state", [](const PythonMatch& m) { return asArray(m.read().shown); },
            "state() -> numpy.ndarray\n\nThe 16 doubles of the latest frame's trace row, in its column order "
            "(STATE_COLUMNS): the match as the step left it. After a goal that is the ball "
            "over the line, before the kick-off.")
        .def(
            "get_state", [](const PythonMatch& m) { return asArray(traceValues(m.read().match)); },
            "get_state() -> numpy.ndarray\n\nThe 16 doubles, in STATE_COLUMNS order, that the next step starts from: the "
            "same as state() except after a goal, when it is the kick-off.")
        .def("set_state", &setTraceRow, py::arg("state"),
             "set_state(state: Sequence[float]) -> None\n\nPuts 16 numbers in STATE_COLUMNS order into the bodies and control forces, so "
             "the next step starts from them; steps and score stay. Anything that is not 16 "
             "finite numbers raises ValueError and leaves the match as it was.")
        .def_property_readonly(
            "score",
            [](const PythonMatch& m) {
                const FrameCounters& counters = m.read().counters;
                return py::make_tuple(counters.leftGoals, counters.rightGoals);
            },
            "(red's goals, blue's goals). Red scores over the left edge, blue over the right; "
            "evoball-run's line 'score R : L' shows them the other way round.")
        .def_property_readonly(
            "steps", [](const PythonMatch& m) { return m.read().counters.steps; },
            "Frames played.")
        // A match holds controllers and counters that no pickle restores:
        // refused under every protocol (without this, protocols 0 and 1
        // abort the interpreter inside pybind11).
        .def("__reduce__", [](const py::object& self) -> py::object {
            // copy.copy and copy.deepcopy also go through __reduce__, so they are refused with
            // this same message.
            throw py::type_error("cannot pickle '" + typeName(self) + "' object");
        });
}

}  // namespace evoball::python
