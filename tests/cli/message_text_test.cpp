// Names and lines from outside shown in a message: one line, nothing that a
// terminal acts on, readable text kept as it is.
#include "cli/message_text.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace evoball;

TEST(PrintableText, WritesOutWhatATerminalWouldActOnAndKeepsReadableText) {
    using namespace std::string_literals;
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"run.csv", "run.csv"},
        {"", ""},
        {"a b,c'd\"e\\f~", "a b,c'd\"e\\f~"},
        {"two\nlines", "two\\nlines"},
        {"crlf\r\n", "crlf\\r\\n"},
        {"tab\there", "tab\\there"},
        {"nul\0after"s, "nul\\x00after"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"bell\a del\x7f", "bell\\x07 del\\x7f"},
        {"r\xc3\xa9sum\xc3\xa9.csv", "r\xc3\xa9sum\xc3\xa9.csv"},      // U+00E9
        {"\xe2\x80\x94 \xf0\x9f\x8f\x90", "\xe2\x80\x94 \xf0\x9f\x8f\x90"},  // U+2014, U+1F3D0
        {"csi \xc2\x9b" "31m", "csi \\xc2\\x9b31m"},                  // U+009B, a C1 control
        {"nbsp \xc2\xa0.", "nbsp \xc2\xa0."},                         // U+00A0, the first kept
        {"bare \x9b" "31m", "bare \\x9b31m"},
        {"cut \xc3", "cut \\xc3"},
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
        {"latin1 \xe9t\xe9", "latin1 \\xe9t\\xe9"},
    };
    for (const Case& c : cases) EXPECT_EQ(printableText(c.text), c.shown) << c.shown;
}
