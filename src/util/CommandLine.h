// The conventions the command-line programs share: a number check CLI11 lacks, and one parse
// that answers --help on standard output and a usage error in the programs' own style.
#pragma once

#include <iosfwd>
#include <string>

#include <CLI/CLI.hpp>

// A range check lets a NaN through (no comparison with it is true); this refuses NaN and infinity.
extern const CLI::Validator finiteNumber;

enum class CommandLineParse { Parsed, Help, Error };

// Help goes to out; an error is one line on err, "PROGRAM -> what (see --help).".
CommandLineParse parseCommandLine(CLI::App& app, int argc, const char* const* argv,
                                  const std::string& program, std::ostream& out, std::ostream& err);
