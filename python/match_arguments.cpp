/*
 * Turns the Python values handed to a match into C++ ones, and an observation into a dict of NumPy
 * arrays. The force and side readers test the type or conversion first and the value after, and
 * throw a Python exception saying what was wanted and what came. The functions share no state and
 * may be called in any order.
 */
#include "python/match_arguments.hpp"

#include <algorithm>
#include <cmath>

namespace py = pybind11;

namespace evoball::python {

std::string typeName(py::handle value) {
    return py::str(py::type::of(value).attr("__name__")).cast<std::string>();
}

std::string shapeText(const py::array& array) {
    return py::str(py::tuple(array.attr("shape"))).cast<std::string>();
}

Vec2 forceArgument(py::handle value, const char* name) {
    const std::string what = std::string(name) + " must be two finite numbers";
    py::array_t<double> array;
    try {
        array = py::module_::import("numpy").attr("asarray")(value, py::arg("dtype") = "float64");
    } catch (py::error_already_set& error) {
        // Only the two errors that mean unreadable input are reworded; others, such as a
        // KeyboardInterrupt during the conversion, reach the caller unchanged.
        if (!error.matches(PyExc_ValueError) && !error.matches(PyExc_TypeError)) throw;
        throw py::value_error(what + ", not a " + typeName(value));
    }
    if (array.ndim() != 1 || array.shape(0) != 2) {
        throw py::value_error(what + ", not an array of shape " + shapeText(array));
    }
    const Vec2 force{array.data()[0], array.data()[1]};
    if (!std::isfinite(force.x) || !std::isfinite(force.y)) {
        throw py::value_error(what + ", not (" + py::repr(py::float_(force.x)).cast<std::string>() +
                              ", " + py::repr(py::float_(force.y)).cast<std::string>() + ")");
    }
    // The physics divides by the force's length: a square that overflows
    // would make a huge force no force at all.
    if (!std::isfinite(force.x * force.x + force.y * force.y)) {
        // (1e200, 0) ends here: both numbers are finite, but the square, 1e400, is infinite in a
        // double.
        throw py::value_error(what + " whose squares sum to less than 1.8e308");
    }
    return force;
}

bool sideArgumentName(py::handle side) {
    if (!py::isinstance<py::str>(side)) {
        throw py::type_error("side must be 'red' or 'blue', not a " + typeName(side));
    }
    const std::string name = side.cast<std::string>();
    if (name != "red" && name != "blue") {
        throw py::value_error("side must be 'red' or 'blue', not " +
                              py::repr(side).cast<std::string>());
    }
    return name == "red";
}

std::string pathArgument(py::handle path) {
    const auto name = py::reinterpret_steal<py::object>(PyOS_FSPath(path.ptr()));
    if (!name) throw py::error_already_set();
    PyObject* encoded = nullptr;
    // Encodes a str and passes bytes through; an embedded null character raises ValueError. The
    // reference it hands back is owned here, so the steal below releases it once the string has
    // been copied.
    if (!PyUnicode_FSConverter(name.ptr(), &encoded)) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(encoded);
}

namespace {

py::array_t<double> bodyArray(const Body& body) {
    py::array_t<double> out(4);
    double* values = out.mutable_data();
    values[0] = body.position.x;
    values[1] = body.position.y;
    values[2] = body.velocity.x;
    values[3] = body.velocity.y;
    return out;
}

}  // namespace

py::dict observationDict(const Observation& seen) {
    py::array_t<double> directions({directionCount, 2});
    double* entries = directions.mutable_data();
    for (int k = 0; k < directionCount; ++k) {
        // Rows lie one after another: direction 3 fills entries 6 and 7, which Python sees as row
        // 3.
        entries[2 * k] = seen.directions[k].x;
        entries[2 * k + 1] = seen.directions[k].y;
    }
    py::array_t<double> features(featureCount);
    std::copy(seen.features.begin(), seen.features.end(), features.mutable_data());
    py::dict out;
    out["directions"] = directions;
    out["features"] = features;
    out["ball"] = bodyArray(seen.view.ball);
    out["self"] = bodyArray(seen.view.self);
    out["opponent"] = bodyArray(seen.view.opponent);
    return out;
}

}  // namespace evoball::python
