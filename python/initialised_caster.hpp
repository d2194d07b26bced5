#pragma once

#include <string>

#include <pybind11/pybind11.h>

namespace evoball::python {

// pybind11's caster of a bound class T, except that it refuses with
// TypeError an object that the class's __new__ made without its __init__
// (`evoball.Match.__new__(evoball.Match)`): such an object's T was never
// constructed, and every use of it would read uninitialised memory. Each
// bound class specialises pybind11::detail::type_caster<T> as this, where
// every file that converts a T sees it.
template <typename T>
class InitialisedCaster : public pybind11::detail::type_caster_base<T> {
public:
    bool load(pybind11::handle source, bool convert) {
        if (!pybind11::detail::type_caster_base<T>::load(source, convert)) return false;
        if (this->value == nullptr) return true;  // None: a reference refuses it later
        auto* object = reinterpret_cast<pybind11::detail::instance*>(source.ptr());
        const pybind11::detail::value_and_holder held =
            object->get_value_and_holder(this->typeinfo, false);
        if (held && !held.holder_constructed()) {
            const auto name = pybind11::str(pybind11::type::of(source).attr("__name__"))
                                  .cast<std::string>();
            throw pybind11::type_error("this " + name + " was made by " + name +
                                       ".__new__ without __init__ and holds nothing; make it "
                                       "with " + name + "(...)");
        }
        return true;
    }
};

}  // namespace evoball::python
