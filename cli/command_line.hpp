#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "match/number_reader.hpp"

// The command line of an evoball program, the same in every one: options in
// the form "--name VALUE" or "--name=VALUE", numbers through the strict
// readers of number_reader.hpp, an empty value refused, --help and --version,
// and one format for every error.
//
//   ToolCommandLine line("evoball-tally", "Plays PLAYER against OPPONENT ...");
//   line.wholeNumber("--matches", matches, 1, 1000000, "Matches on each side");
//   line.text("--out", folder, "FOLDER", "Output folder");
//   if (const std::optional<int> status = line.parse(argc, argv)) return *status;
//   ... if a later check fails: return line.usageError("--out and --in name one file");
namespace evoball {

class ToolCommandLine {
public:
    // program: the name in messages ("evoball-run"); description: the first
    // paragraph of --help. Also guards descriptors 0-2 (checked_output.hpp).
    ToolCommandLine(std::string program, std::string description);

    // A whole-number option read by readWholeNumber within [minimum,
    // maximum], stored in value (any integer type that holds the range).
    // The help shows value's current content as the default, unless
    // showDefault is false. placeholder: "N", "SECONDS", ...
    template <class Integer>
        requires std::is_integral_v<Integer>
    CLI::Option* wholeNumber(const std::string& name, Integer& value, std::uint64_t minimum,
                             std::uint64_t maximum, const std::string& help,
                             const std::string& placeholder = "N", bool showDefault = true) {
        CLI::Option* option = addNumber(
            name, minimum, maximum, [&value](std::uint64_t v) { value = static_cast<Integer>(v); },
            help, placeholder);
        if (showDefault) option->default_str(std::to_string(value));
        return option;
    }
    // The same, for an option that has no default: value stays empty unless given.
    template <class Integer>
    CLI::Option* wholeNumber(const std::string& name, std::optional<Integer>& value,
                             std::uint64_t minimum, std::uint64_t maximum, const std::string& help,
                             const std::string& placeholder = "N") {
        static_assert(std::is_integral_v<Integer>);
        return addNumber(
            name, minimum, maximum, [&value](std::uint64_t v) { value = static_cast<Integer>(v); },
            help, placeholder);
    }

    // A real-number option read by readReal within [minimum, maximum]; the
    // default shown is value's current content as realText writes it.
    CLI::Option* real(const std::string& name, double& value, double minimum, double maximum,
                      const std::string& help, const std::string& placeholder = "NUMBER",
                      bool showDefault = true);

    // A text option, refused when empty; the default shown is value's
    // current content unless it is empty. placeholder: "FILE", "FOLDER", ...
    CLI::Option* text(const std::string& name, std::string& value, const std::string& placeholder,
                      const std::string& help);

    // A genotype source: a file path or the keyword "random" (see
    // genotype_source.hpp); placeholder SOURCE.
    CLI::Option* genotypeSource(const std::string& name, std::string& value,
                                const std::string& help) {
        return text(name, value, "SOURCE", help);
    }

    // A required positional argument, named by its placeholder in help and
    // messages ("PLAYER"), refused when empty.
    CLI::Option* positional(const std::string& placeholder, std::string& value,
                            const std::string& help);
    // One or more positional arguments, each refused when empty.
    CLI::Option* positionals(const std::string& placeholder, std::vector<std::string>& values,
                             const std::string& help);

    // An option without a value.
    CLI::Option* flag(const std::string& name, bool& value, const std::string& help);

    // Parses the command line. Nothing: the program goes on. Otherwise the
    // exit status to end with at once: exitDone after --help or --version
    // was printed (exitFailed if standard output could not take it), or
    // exitUsage after the error was printed as usageError prints it.
    std::optional<int> parse(int argc, const char* const* argv);

    // Prints "<program>: <what>" and "Try '<program> --help'." on standard
    // error and returns exitUsage; what is shown as printableText shows it
    // (message_text.hpp), as a value given on the command line may hold
    // anything.
    int usageError(const std::string& what) const;

    // Prints "<program>: <what>" on standard error as failWith does and
    // returns exitFailed.
    int failure(const std::string& what) const;

    // The text of --help, wrapped at 80 columns.
    std::string helpText() const;

    const std::string& program() const { return name; }
    CLI::App& app() { return cli; }

private:
    std::string name;
    CLI::App cli;

    CLI::Option* addNumber(const std::string& name, std::uint64_t minimum, std::uint64_t maximum,
                           std::function<void(std::uint64_t)> store, const std::string& help,
                           const std::string& placeholder);
};

}  // namespace evoball
