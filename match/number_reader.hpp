#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The one way every evoball program reads a number: from its command line,
// from a checkpoint and from a trace.
namespace evoball {

// A number read from text, or why the text is not one.
template <class T>
struct NumberRead {
    std::optional<T> value;
    std::string problem;  // empty when value is set
};

// A whole number in plain decimal: digits only, no sign, blank, base prefix,
// point or exponent, no leading zero except in "0" itself, from minimum to
// maximum. The problem names the range: "'010' is not a whole number from 0
// to 4294967295".
NumberRead<std::uint64_t> readWholeNumber(std::string_view text, std::uint64_t minimum,
                                          std::uint64_t maximum);

// A whole number from minimum (0 or below) to maximum (0 or more): a minus
// sign and a whole number from 1 to −minimum as readWholeNumber reads it,
// or one from 0 to maximum; the problem names the range of the part after
// the sign ("'-7' ..." gives "'7' is not a whole number from 1 to 6").
NumberRead<std::int64_t> readSignedWholeNumber(std::string_view text, std::int64_t minimum,
                                               std::int64_t maximum);

// A real number in plain decimal: an optional "-", digits (no leading zero
// unless the integer part is "0"), an optional point with digits after it,
// and an optional exponent "e" or "E" with an optional sign and digits. No
// "+", blank, hexadecimal, infinity or NaN. The value is the double nearest
// to the text and must lie in [minimum, maximum]; "-0" reads as +0, so a
// value read never carries a sign that compares equal but prints apart.
NumberRead<double> readReal(std::string_view text, double minimum, double maximum);

// A double as printf's %g writes one: the plain decimal of readReal, its
// "-" kept ("-0" reads as −0), or "inf", "-inf", "nan" or "-nan", the
// value the double nearest to the text; nothing for any other text. Every
// double printed with %.17g reads back to its bits (a NaN to a NaN of its
// sign).
std::optional<double> readPrintedDouble(std::string_view text);

// The shortest decimal text that reads back to the same double ("0.5",
// "0.0017543859649122807", "1e-05"); readReal accepts it.
std::string realText(double value);

}  // namespace evoball
