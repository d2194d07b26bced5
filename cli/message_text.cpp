/*
 * Builds the shown text in one pass from left to right. Printable ASCII, tab, newline and carriage
 * return are settled first, and other bytes go to a UTF-8 decoder that accepts a whole sequence or
 * nothing.
 */
#include "cli/message_text.hpp"

#include <cstdint>

namespace evoball {

namespace {

// The bytes of the well-formed UTF-8 sequence that starts text[at] and
// encodes a character from U+00A0 up (none overlong, no surrogate, nothing
// beyond U+10FFFF); 0 if there is none there.
std::size_t printableSequenceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // Checked before any continuation byte is read, so a sequence cut off by the end of text is
    // not read past it.
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // Indexed by length, so the first two entries are unused. C2 85 decodes to 0x85, below 0xA0,
    // and is refused although its bytes are well formed.
    const std::uint32_t smallest[] = {0, 0, 0xA0, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string printableText(std::string_view text) {
    constexpr char hexDigits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
            ++at;
        } else if (c == '\t') {
            shown += "\\t";
            ++at;
        } else if (c == '\n') {
            shown += "\\n";
            ++at;
        } else if (c == '\r') {
            shown += "\\r";
            ++at;
        } else if (const std::size_t length = printableSequenceAt(text, at); length > 0) {
            shown.append(text.substr(at, length));
            at += length;
        } else {
            // Consumes one byte only, so those after a refused lead get their own check: C2 85
            // comes out as \xc2\x85.
            shown += "\\x";
            shown += hexDigits[c >> 4];
            shown += hexDigits[c & 0x0Fu];
            ++at;
        }
    }
    return shown;
}

}  // namespace evoball
