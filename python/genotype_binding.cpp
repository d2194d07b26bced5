#include <algorithm>
#include <cerrno>
#include <string>

#include <pybind11/numpy.h>

#include "controller/genotype_controller.hpp"
#include "python/bindings.hpp"
#include "python/genotype_value.hpp"
#include "python/whole_number_argument.hpp"
#include "tools/common/genotype_source.hpp"
#include "tools/explain/rule_text.hpp"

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
    const auto name = py::reinterpret_steal<py::object>(PyOS_FSPath(path.ptr()));
    if (!name) throw py::error_already_set();
    PyObject* encoded = nullptr;
    if (!PyUnicode_FSConverter(name.ptr(), &encoded)) throw py::error_already_set();
    const std::string bytes = py::reinterpret_steal<py::bytes>(encoded);

    GenotypeValue genotype;
    const int reason = readGenotypeFile(bytes, genotype.bits);
    if (reason != 0) {
        errno = reason;
        PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
        throw py::error_already_set();
    }
    return genotype;
}

// The keyword source "random" of the tools with the clock fixed at seed:
// the genotype that `evoball-run --red random --clock SEED` plays.
GenotypeValue fromSeed(py::handle seed) {
    Random random;
    GenotypeValue genotype;
    genotypeFromSource(randomGenotypeSource, genotype.bits, random,
                       CalendarClock::fixed(clockSecondArgument(seed, "seed")));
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
             "From 570 bits: a text of '0' and '1' characters, or a one-dimensional NumPy "
             "array (or anything NumPy makes one of) of integers or booleans, each 0 or 1. "
             "Anything else raises ValueError.")
        .def_static("from_file", &fromFile, py::arg("path"),
                    "Reads a genotype file as the tools do. A missing file raises "
                    "FileNotFoundError naming it; any other failure to open or read it the "
                    "OSError of its cause.")
        .def_static("random", &fromSeed, py::arg("seed"),
                    "The random genotype drawn with the calendar second fixed at seed (0 to "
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
            "The rules in words, exactly as evoball-explain prints them below the file name; "
            "all=True prints inactive rules in full, as --all does.")
        .def("__str__", &text)
        .def("__repr__", [](const GenotypeValue& g) { return "Genotype('" + text(g) + "')"; })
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
