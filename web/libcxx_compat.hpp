#pragma once

// What the page's C++ library (the libc++ that emscripten ships with Debian)
// lacks of C++20 and the shared code uses: std::bit_cast, and std::to_chars
// and std::from_chars for doubles. Included before every file of the page's
// build (em++ -include) and nowhere else; each piece steps aside once the
// library has it.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
namespace std {

// The shortest text that reads back to the same double, in the notation that
// "%g" picks for that many digits. The explanations print weights that are
// multiples of 1/32 below 1, where this and the standard's choice agree.
inline to_chars_result to_chars(char* first, char* last, double value) {
    char text[32];
    int length = 0;
    for (int digits = 1; digits <= 17; ++digits) {
        length = std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    if (length > last - first) return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, errc{}};
}

// The text of printf's "%.*g" with that precision, which the standard's
// general format with a precision is.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format, int precision) {
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (length > last - first) return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, errc{}};
}

// A decimal double as the standard's from_chars reads one in the general
// format: an optional '-', then digits with an optional point and exponent,
// or inf, infinity or nan; no blank, no '+', no hexadecimal. Out of range
// (a finite text that rounds to infinity or to zero) leaves value unchanged.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const char* digits = first != last && *first == '-' ? first + 1 : first;
    const bool plain = digits != last && ((*digits >= '0' && *digits <= '9') || *digits == '.' ||
                                          *digits == 'i' || *digits == 'I' || *digits == 'n' ||
                                          *digits == 'N');
    if (!plain) return {first, errc::invalid_argument};
    // strtod reads hexadecimal after "0x": only what precedes the x is read.
    const char* end = digits;
    while (end != last && *end != 'x' && *end != 'X') ++end;
    if (end != last && end == digits + 1 && *digits == '0') last = end;
    const std::string text(first, last);
    char* stop = nullptr;
    errno = 0;
    const double read = std::strtod(text.c_str(), &stop);
    if (stop == text.c_str()) return {first, errc::invalid_argument};
    const char* ptr = first + (stop - text.c_str());
    if (errno == ERANGE && (read == 0.0 || read == HUGE_VAL || read == -HUGE_VAL)) {
        return {ptr, errc::result_out_of_range};
    }
    value = read;
    return {ptr, errc{}};
}

}  // namespace std
#endif
