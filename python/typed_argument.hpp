#pragma once

#include <pybind11/pybind11.h>

namespace evoball::python {

// Any Python object, taken as it is and checked by the function, whose type
// the signatures of pybind11's messages show in Python's terms instead of
// "handle" (a mistyped keyword prints the signatures it supports).
struct SideObject {  // shown as Genotype | Callable | None
    pybind11::object value;
};
struct WholeObject {  // shown as int
    pybind11::object value;
};
struct ForceObject {  // shown as Sequence[float] | None
    pybind11::object value;
};
struct TextObject {  // shown as str
    pybind11::object value;
};

}  // namespace evoball::python

namespace pybind11::detail {

#define EVOBALL_TYPED_ARGUMENT(Type, shown)                                        \
    template <>                                                                    \
    struct type_caster<evoball::python::Type> {                                    \
        PYBIND11_TYPE_CASTER(evoball::python::Type, const_name(shown));            \
        bool load(handle source, bool) {                                           \
            value.value = reinterpret_borrow<object>(source);                      \
            return true;                                                           \
        }                                                                          \
    };

EVOBALL_TYPED_ARGUMENT(SideObject, "Genotype | Callable | None")
EVOBALL_TYPED_ARGUMENT(WholeObject, "int")
EVOBALL_TYPED_ARGUMENT(ForceObject, "Sequence[float] | None")
EVOBALL_TYPED_ARGUMENT(TextObject, "str")
#undef EVOBALL_TYPED_ARGUMENT

}  // namespace pybind11::detail
