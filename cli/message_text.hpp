#pragma once

#include <string>
#include <string_view>

// Text from outside the program (a file's name, a line of a file) shown in a
// message on a terminal.
namespace evoball {

// text with everything a terminal would act on written out instead, so a
// message stays one line of what it says: a tab, newline and carriage
// return as \t, \n and \r, every other control byte (NUL, escape, DEL, the
// C1 controls U+0080 to U+009F) and every byte that is not part of well-formed
// UTF-8 as \xHH (two lower-case hex digits). Printable ASCII and well-formed
// UTF-8 above U+009F stay as they are, so "résumé.csv" reads as itself.
std::string printableText(std::string_view text);

}  // namespace evoball
