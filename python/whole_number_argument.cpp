#include "python/whole_number_argument.hpp"

#include <string>

namespace py = pybind11;

namespace evoball::python {

std::uint64_t wholeNumberArgument(py::handle value, const char* name, std::uint64_t smallest,
                                  std::uint64_t largest) {
    // operator.index: ints and NumPy integers pass, floats and strings do not.
    const auto number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!number) throw py::error_already_set();
    // Negative or past 64 bits: OverflowError, which is a range error here.
    const unsigned long long whole = PyLong_AsUnsignedLongLong(number.ptr());
    const bool unreadable = whole == static_cast<unsigned long long>(-1) && PyErr_Occurred();
    if (unreadable) PyErr_Clear();
    if (unreadable || whole < smallest || whole > largest) {
        throw py::value_error(std::string(name) + " must be a whole number from " +
                              std::to_string(smallest) + " to " + std::to_string(largest) +
                              ", not " + py::str(number).cast<std::string>());
    }
    return whole;
}

}  // namespace evoball::python
