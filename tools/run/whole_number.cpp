/*
 * Builds the number digit by digit from the left and gives up at the first character that is not a
 * decimal digit.
 */
#include "tools/run/whole_number.hpp"

std::optional<std::uint64_t> parseWholeNumber(std::string_view text, std::uint64_t limit) {
    // Otherwise empty text would come out as 0.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // value * 10 + digit <= limit, tested without overflowing.
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}
