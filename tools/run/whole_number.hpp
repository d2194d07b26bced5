#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The value of text that is a whole number written in decimal digits only (no
// sign, blank, base prefix, point or exponent; leading zeros are fine) and is
// at most limit; nothing for any other text.
std::optional<std::uint64_t> parseWholeNumber(std::string_view text, std::uint64_t limit);
