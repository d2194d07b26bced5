#include "cli/command_line.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/checked_output.hpp"
#include "cli/exit_status.hpp"
#include "cli/version.hpp"

namespace evoball {

namespace {

// Help is wrapped to fit a terminal of this many columns.
constexpr std::size_t helpWidth = 80;
// Column where option descriptions start; longer option columns put the
// description on the next line.
constexpr std::size_t descriptionColumn = 26;

// Words of text laid out in lines of at most helpWidth characters, each
// line after the first starting with indent blanks; a word longer than a
// line stands alone. Blanks inside a line are kept as written.
std::string wrap(const std::string& text, std::size_t indent, std::size_t firstLineUsed) {
    std::vector<std::string> words;  // split at every blank: "" stands for an extra blank
    for (std::size_t start = 0;;) {
        const std::size_t blank = text.find(' ', start);
        words.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    std::string out;
    std::size_t column = firstLineUsed;
    bool lineEmpty = true;
    for (const std::string& word : words) {
        if (lineEmpty && word.empty()) continue;
        if (!lineEmpty && column + 1 + word.size() > helpWidth) {
            if (word.empty()) continue;
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out + "\n";
}

std::string optionEntry(const std::string& names, const std::string& description) {
    std::string entry = "  " + names;
    if (entry.size() + 2 > descriptionColumn) {
        entry += "\n" + std::string(descriptionColumn, ' ');
    } else {
        entry += std::string(descriptionColumn - entry.size(), ' ');
    }
    return entry + wrap(description, descriptionColumn, descriptionColumn);
}

// One line: CLI11's messages can span several.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // "The following argument was not expected" reads as the rest of a line
    // that starts with the program's name.
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

// The edit distance between a and b: insertions, deletions, replacements
// and swaps of two neighbours, one each ("--stesp" is one from "--steps").
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The option of cli nearest to the mistyped name ("--stesp"), or empty when
// none is near: at most two edits, and fewer than half its letters.
std::string nearestOption(const CLI::App& cli, const std::string& given) {
    std::string nearest;
    std::size_t best = 3;
    for (const CLI::Option* option : cli.get_options()) {
        for (const std::string& longName : option->get_lnames()) {
            const std::string candidate = "--" + longName;
            const std::size_t distance = editDistance(given, candidate);
            if (distance < best && 2 * distance < longName.size()) {
                best = distance;
                nearest = candidate;
            }
        }
    }
    return nearest;
}

// What the first argument that the parser could not place says, in the
// order of the command line: an unknown option by name, with the nearest
// option when one is near, or the surplus argument. Of several equal
// arguments ("--steps 10 --stesp 10") the later ones are the surplus.
std::string unexpectedArgument(const CLI::App& cli, int argc, const char* const* argv,
                               std::vector<std::string> extras) {
    std::vector<bool> surplus(static_cast<std::size_t>(std::max(argc, 1)), false);
    for (int i = argc - 1; i >= 1; --i) {
        const auto found = std::find(extras.begin(), extras.end(), std::string(argv[i]));
        if (found == extras.end()) continue;
        surplus[static_cast<std::size_t>(i)] = true;
        extras.erase(found);
    }
    for (int i = 1; i < argc; ++i) {
        if (!surplus[static_cast<std::size_t>(i)]) continue;
        const std::string argument = argv[i];
        if (argument.size() < 2 || argument[0] != '-') {
            return "the following argument was not expected: " + argument;
        }
        const std::string given = argument.substr(0, argument.find('='));
        const std::string nearest = nearestOption(cli, given);
        return "unknown option " + given + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
    }
    return "the following argument was not expected: " + (extras.empty() ? "" : extras.front());
}

// "--trace=" with nothing after the "=": refused, where the parser would
// take the next argument as the value.
std::string emptyAssignment(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0) break;
        if (std::strncmp(argument, "--", 2) != 0) continue;
        const char* equals = std::strchr(argument, '=');
        if (equals != nullptr && equals[1] == '\0') {
            return std::string(argument, equals) + ": the value is empty";
        }
    }
    return {};
}

}  // namespace

ToolCommandLine::ToolCommandLine(std::string program, std::string description)
    : name(std::move(program)), cli(std::move(description), name) {
    guardStandardDescriptors();
    cli.set_help_flag("-h,--help", "Print this help and exit");
    // Thrown while the options are read, so that --version wins over a
    // missing argument, as --help does.
    cli.add_flag_callback("--version", [] { throw CLI::CallForVersion(); },
                          "Print the program's version and exit");
}

CLI::Option* ToolCommandLine::addNumber(const std::string& optionName, std::uint64_t minimum,
                                        std::uint64_t maximum,
                                        std::function<void(std::uint64_t)> store,
                                        const std::string& help, const std::string& placeholder) {
    return cli
        .add_option_function<std::string>(
            optionName,
            [optionName, minimum, maximum, store](const std::string& text) {
                const NumberRead<std::uint64_t> read = readWholeNumber(text, minimum, maximum);
                if (!read.value) throw CLI::ValidationError(optionName, read.problem);
                store(*read.value);
            },
            help)
        ->type_name(placeholder);
}

CLI::Option* ToolCommandLine::real(const std::string& optionName, double& value, double minimum,
                                   double maximum, const std::string& help,
                                   const std::string& placeholder, bool showDefault) {
    CLI::Option* option =
        cli.add_option_function<std::string>(
               optionName,
               [optionName, minimum, maximum, &value](const std::string& text) {
                   const NumberRead<double> read = readReal(text, minimum, maximum);
                   if (!read.value) throw CLI::ValidationError(optionName, read.problem);
                   value = *read.value;
               },
               help)
            ->type_name(placeholder);
    if (showDefault) option->default_str(realText(value));
    return option;
}

CLI::Option* ToolCommandLine::text(const std::string& optionName, std::string& value,
                                   const std::string& placeholder, const std::string& help) {
    CLI::Option* option =
        cli.add_option_function<std::string>(
               optionName,
               [optionName, &value](const std::string& given) {
                   if (given.empty()) throw CLI::ValidationError(optionName, "the value is empty");
                   value = given;
               },
               help)
            ->type_name(placeholder);
    if (!value.empty()) option->default_str(value);
    return option;
}

CLI::Option* ToolCommandLine::positional(const std::string& placeholder, std::string& value,
                                         const std::string& help) {
    return cli
        .add_option_function<std::string>(
            placeholder,
            [placeholder, &value](const std::string& given) {
                if (given.empty()) throw CLI::ValidationError(placeholder, "the value is empty");
                value = given;
            },
            help)
        ->required();
}

CLI::Option* ToolCommandLine::positionals(const std::string& placeholder,
                                          std::vector<std::string>& values, const std::string& help) {
    return cli
        .add_option_function<std::vector<std::string>>(
            placeholder,
            [placeholder, &values](const std::vector<std::string>& given) {
                for (const std::string& value : given) {
                    if (value.empty()) throw CLI::ValidationError(placeholder, "a value is empty");
                }
                values = given;
            },
            help)
        ->required();
}

CLI::Option* ToolCommandLine::flag(const std::string& optionName, bool& value,
                                   const std::string& help) {
    return cli.add_flag(optionName, value, help);
}

std::optional<int> ToolCommandLine::parse(int argc, const char* const* argv) {
    if (const std::string problem = emptyAssignment(argc, argv); !problem.empty()) {
        return usageError(problem);
    }
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        printOut(helpText());
        return finishStandardOutput(name, exitDone);
    } catch (const CLI::CallForVersion&) {
        printOut(versionText(name));
        return finishStandardOutput(name, exitDone);
    } catch (const CLI::RequiredError& error) {
        // The parser checks required options before unknown ones, so an
        // unknown option would be reported as some other missing one.
        if (const std::vector<std::string> extra = cli.remaining(); !extra.empty()) {
            return usageError(unexpectedArgument(cli, argc, argv, extra));
        }
        return usageError(oneLine(error.what()));
    } catch (const CLI::ExtrasError&) {
        return usageError(unexpectedArgument(cli, argc, argv, cli.remaining()));
    } catch (const CLI::ParseError& error) {
        return usageError(oneLine(error.what()));
    }
    return std::nullopt;
}

int ToolCommandLine::usageError(const std::string& what) const {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", name.c_str(), printableText(what).c_str(),
                 name.c_str());
    return exitUsage;
}

int ToolCommandLine::failure(const std::string& what) const {
    return failWith(name.c_str(), what);
}

std::string ToolCommandLine::helpText() const {
    std::vector<const CLI::Option*> positionals, options;
    for (const CLI::Option* option : cli.get_options()) {
        (option->get_positional() && !option->nonpositional() ? positionals : options)
            .push_back(option);
    }
    std::string usage = "Usage: " + name + " [OPTIONS]";
    for (const CLI::Option* option : positionals) {
        usage += " " + option->get_name(true) + (option->get_expected_max() > 1 ? "..." : "");
    }
    std::string text = usage + "\n\n" + wrap(cli.get_description(), 0, 0);
    if (!positionals.empty()) {
        text += "\nArguments:\n";
        for (const CLI::Option* option : positionals) {
            text += optionEntry(option->get_name(true), option->get_description());
        }
    }
    text += "\nOptions:\n";
    for (const CLI::Option* option : options) {
        std::string names = option->get_name(false, true);
        const std::string placeholder = option->get_type_name();
        if (option->get_expected_max() > 0 && !placeholder.empty()) names += " " + placeholder;
        std::string description = option->get_description();
        if (option->get_expected_max() > 0 && !option->get_default_str().empty()) {
            description += " (default: " + option->get_default_str() + ")";
        }
        text += optionEntry(names, description);
    }
    return text;
}

}  // namespace evoball
