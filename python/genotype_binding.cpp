#include <algorithm>
#include <cerrno>
#include <string>

#include <pybind11/numpy.h>

#include "controller/genotype_controller.hpp"
#include "controller/reference_controller.hpp"
#include "python/bindings.hpp"
#include "python/genotype_value.hpp"
#include "python/match_arguments.hpp"
#include "python/whole_number_argument.hpp"
#include "files/atomic_file.hpp"
#include "match/genotype_source.hpp"
#include "match/mix64.hpp"
#include "match/rule_text.hpp"

namespace py = pybind11;

namespace evoball::python {

namespace {

[[noreturn]] void badBits(const std::string& what) {
    throw py::value_error("a genotype is " + std::to_string(genotypeBits) +
                          " bits of 0 and 1: " + what);
}

Genotype bitsFromText(const std::string& text) {
    if (text.size() != genotypeBits) {
        badBits("the text has " + std::to_string(text.size()) + " characters");
    }
    Genotype bits{};
    for (int k = 0; k < genotypeBits; ++k) {
        if (text[k] != '0' && text[k] != '1') {
            badBits("character " + std::to_string(k) + " is not 0 or 1");
        }
        bits[k] = text[k] == '1' ? 1 : 0;
    }
    return bits;
}

// Any array NumPy makes of the value: one dimension of 570 integers or
// booleans, each 0 or 1.
Genotype bitsFromArray(py::handle value) {
    const py::array array = py::module_::import("numpy").attr("asarray")(value);
    const char kind = array.dtype().kind();
    if (kind != 'b' && kind != 'i' && kind != 'u') {
        badBits("the array holds " + py::str(array.dtype()).cast<std::string>() +
                ", not integers or booleans");
    }
    if (array.ndim() != 1 || array.shape(0) != genotypeBits) {
        badBits("the array has shape " + py::str(py::tuple(array.attr("shape"))).cast<std::string>());
    }
    const py::array_t<long long> whole = array.attr("astype")("int64");
    const auto read = whole.unchecked<1>();
    Genotype bits{};
    for (int k = 0; k < genotypeBits; ++k) {
        if (read(k) != 0 && read(k) != 1) {
            badBits("bit " + std::to_string(k) + " is " + std::to_string(read(k)));
        }
        bits[k] = static_cast<std::uint8_t>(read(k));
    }
    return bits;
}

GenotypeValue fromBits(py::handle value) {
    if (py::isinstance<py::str>(value)) return {bitsFromText(value.cast<std::string>())};
    if (py::isinstance<py::bytes>(value)) badBits("bytes are neither text nor an array");
    return {bitsFromArray(value)};
}

// Reads a genotype file as every tool does: character k gives bit k, "1"
// gives 1 and anything else 0, CR LF reads as one character, a byte 26
// ends the text, missing positions give 0. A file that cannot be opened or
// read raises the OSError of its errno (FileNotFoundError, PermissionError,
// IsADirectoryError ...) with the path as its filename.
GenotypeValue fromFile(py::handle path) {
    const std::string bytes = pathArgument(path);
    GenotypeValue genotype;
    Random unused;
    const CalendarClock clock = CalendarClock::fixed(0);
    GenotypeLoader loader(unused, clock);
    std::string error;
    // A path that is the keyword is read as a file.
    const std::string file = bytes == randomGenotypeSource ? "./" + bytes : bytes;
    if (!loader.load(file, genotype.bits, error)) {
        errno = loader.failure();
        const auto name = py::reinterpret_steal<py::object>(PyOS_FSPath(path.ptr()));
        PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
        throw py::error_already_set();
    }
    return genotype;
}

// Writes the programs' genotype file, whole or not at all.
void save(const GenotypeValue& genotype, py::handle path) {
    std::string error;
    if (!writeWholeFile(pathArgument(path), genotypeText(genotype.bits), error)) {
        throw py::value_error(error);
    }
}

// A number in [0, 1) drawn from the seed and a position alone, so that a
// seed gives the same genotype whatever was drawn before: 53 bits of
// mix64(seed, position).
double drawAt(std::uint64_t seed, std::uint64_t position) {
    return static_cast<double>(mix64(seed, position) >> 11) * 0x1p-53;
}

GenotypeValue mutate(const GenotypeValue& genotype, py::handle rate, py::handle seed) {
    if (!py::isinstance<py::float_>(rate) && !py::isinstance<py::int_>(rate)) {
        throw py::type_error("rate must be a number from 0 to 1, not a " + typeName(rate));
    }
    const double chance = rate.cast<double>();
    if (!(chance >= 0.0 && chance <= 1.0)) {
        throw py::value_error("rate must be a number from 0 to 1, not " +
                              py::repr(py::float_(chance)).cast<std::string>());
    }
    const std::uint64_t key = wholeNumberArgument(seed, "seed", UINT64_MAX);
    GenotypeValue child = genotype;
    for (int k = 0; k < genotypeBits; ++k) {
        if (drawAt(key, static_cast<std::uint64_t>(k)) < chance) child.bits[k] ^= 1;
    }
    return child;
}

GenotypeValue crossover(const GenotypeValue& first, py::handle other, py::handle seed,
                        py::handle kind) {
    const Genotype& second = genotypeArgument(other, "other");
    const std::uint64_t key = wholeNumberArgument(seed, "seed", UINT64_MAX);
    if (!py::isinstance<py::str>(kind)) {
        throw py::type_error("kind must be 'uniform', 'one-point' or 'two-point', not a " +
                             typeName(kind));
    }
    const std::string how = kind.cast<std::string>();
    // Bit k comes from other where taken(k).
    std::array<bool, genotypeBits> taken{};
    if (how == "uniform") {
        for (int k = 0; k < genotypeBits; ++k) taken[k] = drawAt(key, k) < 0.5;
    } else if (how == "one-point" || how == "two-point") {
        // Cut points 1 to 569: each part holds at least one bit.
        const auto cut = [&](std::uint64_t n) {
            return 1 + static_cast<int>(mix64(key, n) % (genotypeBits - 1));
        };
        int from = cut(0);
        int to = genotypeBits;
        if (how == "two-point") {
            to = cut(1);
            if (to < from) std::swap(from, to);
        }
        for (int k = from; k < to; ++k) taken[k] = true;
    } else {
        throw py::value_error("kind must be 'uniform', 'one-point' or 'two-point', not " +
                              py::repr(kind).cast<std::string>());
    }
    GenotypeValue child = first;
    for (int k = 0; k < genotypeBits; ++k) {
        if (taken[k]) child.bits[k] = second[k];
    }
    return child;
}

// The force the genotype's rules give for an observation, in the side's own
// view: the rules read the observation's directions and features, as the
// reference controller (ReferenceController::applyRule) reads its own.
py::array_t<double> decideFrom(const GenotypeValue& genotype, py::handle observation) {
    if (!py::isinstance<py::dict>(observation)) {
        throw py::type_error("observation must be the dict Match.observation gives, not a " +
                             typeName(observation));
    }
    const auto seen = py::reinterpret_borrow<py::dict>(observation);
    const auto numbers = [&](const char* key, py::ssize_t rows, py::ssize_t columns) {
        if (!seen.contains(key)) {
            throw py::value_error(std::string("observation has no '") + key + "'");
        }
        const py::array_t<double> array = py::module_::import("numpy").attr("asarray")(
            seen[key], py::arg("dtype") = "float64");
        const bool right = columns == 0
                               ? array.ndim() == 1 && array.shape(0) == rows
                               : array.ndim() == 2 && array.shape(0) == rows &&
                                     array.shape(1) == columns;
        if (!right) {
            throw py::value_error(std::string("observation['") + key +
                                  "'] has the wrong shape " + shapeText(array));
        }
        return array;
    };
    const py::array_t<double> directions = numbers("directions", directionCount, 2);
    const py::array_t<double> features = numbers("features", featureCount, 0);
    ReferenceController controller(genotype.bits);
    for (int k = 0; k < directionCount; ++k) {
        controller.directionTable[k] = Vec2{directions.data()[2 * k], directions.data()[2 * k + 1]};
    }
    std::copy(features.data(), features.data() + featureCount, controller.featureVector.begin());
    Vec2 force;
    for (int r = 0; r < ruleCount; ++r) controller.applyRule(force, r);
    py::array_t<double> out(2);
    out.mutable_data()[0] = force.x;
    out.mutable_data()[1] = force.y;
    return out;
}

// The keyword source "random" of the tools with the clock fixed at seed:
// the genotype that `evoball-run --red random --clock SEED` plays.
GenotypeValue fromSeed(py::handle seed) {
    Random random;
    GenotypeValue genotype;
    const CalendarClock clock = CalendarClock::fixed(clockSecondArgument(seed, "seed"));
    std::string unused;
    GenotypeLoader(random, clock).load(randomGenotypeSource, genotype.bits, unused);
    return genotype;
}

std::string text(const GenotypeValue& genotype) {
    std::string out(genotypeBits, '0');
    for (int k = 0; k < genotypeBits; ++k) {
        if (genotype.bits[k] != 0) out[k] = '1';
    }
    return out;
}

}  // namespace

const Genotype& genotypeArgument(py::handle value, const char* name) {
    if (!py::isinstance<GenotypeValue>(value)) {
        throw py::type_error(std::string(name) + " must be an evoball.Genotype, not " +
                             py::str(py::type::of(value).attr("__name__")).cast<std::string>());
    }
    return value.cast<const GenotypeValue&>().bits;
}

void bindGenotype(py::module_& module) {
    module.attr("GENOTYPE_BITS") = genotypeBits;
    py::class_<GenotypeValue>(module, "Genotype",
                              "The 570 bits that are a player's whole behaviour: six "
                              "condition-action rules. Never changes once made.")
        .def(py::init(&fromBits), py::arg("bits"),
             "Genotype(bits: str | numpy.ndarray | Sequence[int])\n\nFrom 570 bits: a text of '0' and '1' characters, or a one-dimensional NumPy "
             "array (or anything NumPy makes one of) of integers or booleans, each 0 or 1. "
             "Anything else raises ValueError.")
        .def_static("from_file", &fromFile, py::arg("path"),
                    "from_file(path: str | os.PathLike) -> Genotype\n\nReads a genotype file as the tools do. A missing file raises "
                    "FileNotFoundError naming it; any other failure to open or read it the "
                    "OSError of its cause.")
        .def_static("random", &fromSeed, py::arg("seed"),
                    "random(seed: int) -> Genotype\n\nThe random genotype drawn with the calendar second fixed at seed (0 to "
                    "4294967295), as the keyword source 'random' draws it.")
        .def_property_readonly(
            "bits",
            [](const GenotypeValue& g) {
                py::array_t<std::uint8_t> out(genotypeBits);
                std::copy(g.bits.begin(), g.bits.end(), out.mutable_data());
                return out;
            },
            "A new NumPy uint8 array of the 570 bits.")
        .def(
            "explain",
            [](const GenotypeValue& g, bool all) {
                return explainRules(GenotypeController(g.bits), all);
            },
            py::arg("all") = false,
            "explain(all: bool = False) -> str\n\nThe rules in words, exactly as evoball-explain prints them below the file name; "
            "all=True prints inactive rules in full, as --all does.")
        .def("save", &save, py::arg("path"),
             "save(path) -> None\n\nWrites the genotype file the programs write (570 "
             "characters 0 or 1 and a newline), whole or not at all. A file that cannot be "
             "written raises ValueError naming it.")
        .def("mutate", &mutate, py::arg("rate"), py::arg("seed"),
             "mutate(rate: float, seed: int) -> Genotype\n\nA new genotype with each bit "
             "flipped with probability rate (0 to 1); the same seed (0 to 2**64 - 1) gives "
             "the same genotype.")
        .def("crossover", &crossover, py::arg("other"), py::arg("seed"),
             py::arg("kind") = "uniform",
             "crossover(other: Genotype, seed: int, kind: str = 'uniform') -> Genotype\n\n"
             "A new genotype of this one's bits with some of other's: 'uniform' takes each bit "
             "from either with even odds, 'one-point' other's bits from a cut on, 'two-point' "
             "other's bits between two cuts. The same seed gives the same genotype.")
        .def("decide", &decideFrom, py::arg("observation"),
             "decide(observation: dict) -> numpy.ndarray\n\nThe force, in the side's own "
             "view, that this genotype's rules give for an observation of "
             "Match.observation: what its controller decides, before the physics scales it.")
        .def("__str__", &text)
        // Not the bits: a repr appears in error messages and tracebacks, where
        // 570 characters bury the message.
        .def("__repr__",
             [](const GenotypeValue& g) {
                 const auto ones = std::count(g.bits.begin(), g.bits.end(), 1);
                 return "<evoball.Genotype, " + std::to_string(ones) + " of " +
                        std::to_string(genotypeBits) + " bits 1; str() gives them>";
             })
        .def("__eq__", [](const GenotypeValue& a, py::handle b) {
            return py::isinstance<GenotypeValue>(b) && a.bits == b.cast<const GenotypeValue&>().bits;
        })
        .def("__hash__", [](const GenotypeValue& g) { return py::hash(py::str(text(g))); })
        // Pickled as a call of its class on its text, so genotypes travel to
        // other processes (multiprocessing, DEAP's parallel maps) and back
        // unchanged, under every protocol: pybind11's own pickling makes
        // protocols 0 and 1 build the object through a base class that
        // cannot be built, which aborts the interpreter.
        .def("__reduce__",
             [](const py::object& self) {
                 return py::make_tuple(py::type::of(self),
                                       py::make_tuple(text(self.cast<const GenotypeValue&>())));
             })
        // __setstate__ reads the pickles that pybind11's pickling wrote
        // under protocols 2 and later: a state of one text.
        .def(py::pickle([](const GenotypeValue& g) { return py::make_tuple(text(g)); },
                        [](const py::tuple& state) {
                            if (state.size() != 1) badBits("the pickled state is not one text");
                            return fromBits(state[0]);
                        }));
}

}  // namespace evoball::python
