// Parsing shared by the command-line programs.
#include "util/CommandLine.h"

#include <cmath>
#include <ostream>
#include <vector>

// Checks numbers for being finite and turns the exceptions of a CLI11 parse into a return value,
// with any message already written.
const CLI::Validator finiteNumber(
    [](std::string& text) -> std::string {
        double value = 0;
        // Text that does not convert to a number passes; only infinities and NaN are refused here.
        if (CLI::detail::lexical_cast(text, value) && !std::isfinite(value))
            return "Value " + text + " is not a finite number";
        return "";
    },
    "");

CommandLineParse parseCommandLine(CLI::App& app, int argc, const char* const* argv,
                                  const std::string& program, std::ostream& out,
                                  std::ostream& err) {
    // CLI11 takes the words last first.
    std::vector<std::string> args;
    // The program name, argv[0], is left out.
    for (int i = argc - 1; i >= 1; --i) args.emplace_back(argv[i]);
    // CallForHelp is itself a ParseError, so its handler must come first or --help would end as an
    // error.
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return CommandLineParse::Help;
    } catch (const CLI::ParseError& e) {
        err << program << " -> " << e.what() << " (see --help)." << std::endl;
        return CommandLineParse::Error;
    }
    return CommandLineParse::Parsed;
}
