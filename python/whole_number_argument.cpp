#include "python/whole_number_argument.hpp"

#include <string>

namespace py = pybind11;

namespace evoball::python {

long long wholeNumberArgument(py::handle value, const char* name, long long largest) {
    // operator.index: ints and NumPy integers pass, floats and strings do not.
    const auto number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!number) throw py::error_already_set();
    int overflow = 0;
    const long long whole = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || whole < 0 || whole > largest) {
        throw py::value_error(std::string(name) + " must be a whole number from 0 to " +
                              std::to_string(largest) + ", not " +
                              py::str(number).cast<std::string>());
    }
    return whole;
}

}  // namespace evoball::python
