// The terrain tool's command line.
#include "tools/sdlterrain/TerrainSettings.h"

#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <vector>

#include "terrain/TerrainMap.h"
#include "util/CommandLine.h"
#include "util/NumberText.h"

namespace {
// Heights, levels and coordinates up to a million: with the finer levels' amplitudes added up
// every height stays finite and printable.
constexpr double MAX_MAGNITUDE = 1e6;
// Above 1 the finer levels get rougher than the coarse ones; 2 already makes spikes.
constexpr double MAX_ROUGHNESS = 2;

// A validator returns the error text, and an empty result accepts the value. An output name given
// as "" is refused here, so an empty previewFile can later mean that no preview was asked for.
const CLI::Validator nonEmptyName(
    [](std::string& text) -> std::string { return text.empty() ? "empty file name" : ""; }, "");

// CLI::Range writes fractional bounds with six decimals; these read as the user wrote them.
CLI::Validator between(double lo, double hi) {
    // Built once and captured by value, as are lo and hi: the validator is called during parsing,
    // long after this function has returned.
    const std::string range = doubleToString(lo) + " to " + doubleToString(hi);
    return CLI::Validator(
        [lo, hi, range](std::string& text) -> std::string {
            double value = 0;
            // The text must convert to a number before it can be compared, so a word such as
            // "high" gets its own message.
            if (!CLI::detail::lexical_cast(text, value))
                return "Value " + text + " is not a number";
            // Both bounds are allowed: with 0 to 2, "2" passes and "2.5" gives "Value 2.5 not in
            // range 0 to 2". The negated form also refuses a NaN, for which both comparisons are
            // false.
            if (!(value >= lo && value <= hi)) return "Value " + text + " not in range " + range;
            return "";
        },
        "FLOAT in [" + doubleToString(lo) + " - " + doubleToString(hi) + "]");
}

const CLI::Validator magnitude = between(-MAX_MAGNITUDE, MAX_MAGNITUDE);

// Binds value by reference, so it must live until parsing is done. The option is returned so that
// a caller can add to it, as --height-scale does with required().
CLI::Option* addNumber(CLI::App& app, const std::string& name, double& value,
                       const std::string& help) {
    return app.add_option(name, value, help)->check(finiteNumber)->check(magnitude);
}

// The options both ways of making a terrain share.
void addCommonOptions(CLI::App& app, TerrainSettings& s, std::vector<double>& rect,
                      double& seaLevel, double& rockLevel) {
    // "0,0,100,50" gives left 0, top 0, right 100 and bottom 50. The checks apply to each number,
    // and the fixed count of four is what lets the parser's caller index rect without testing its
    // size.
    app.add_option("--rect", rect,
                   "the world rectangle left,top,right,bottom: x runs from left to right, z "
                   "from top to bottom (left < right and top < bottom make the terrain face up)")
        ->delimiter(',')
        ->expected(4)
        ->check(finiteNumber)
        ->check(magnitude)
        ->required();
    // The number alone cannot show whether the option was given, since 0 is a valid level;
    // parseTerrainCommandLine asks the option's count for that. The same holds for --rock-level.
    addNumber(app, "--sea-level", seaLevel,
              "mark the vertices at or below this height, and their neighbours, as water");
    // The default shown in the help is the value s.waveHeight holds at this moment, so s must
    // carry its defaults before the options are added.
    app.add_option("--wave-height", s.waveHeight,
                   "the height factor of the water's waves in the mesh; 0 makes the water flat at "
                   "the sea level")
        ->check(finiteNumber)
        ->check(between(0, MAX_MAGNITUDE))
        ->capture_default_str();
    addNumber(app, "--rock-level", rockLevel,
              "height where rock begins, for the preview's colours (default: three quarters "
              "of the way from the lowest to the highest height)");
    app.add_option("-o,--output", s.outputFile, "the 3VN mesh file to write")
        ->check(nonEmptyName)
        ->required();
    app.add_option("--preview", s.previewFile,
                   "also write the height map, coloured by elevation, as a PNG image of one pixel "
                   "per vertex, seen from above with the rectangle's top edge at the top")
        ->check(nonEmptyName);
}

// Compares resolved paths because two spellings can name one file. weakly_canonical also takes
// names whose last parts do not exist yet, as is usual for an output. If either path cannot be
// resolved, the plain texts are compared.
bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    const auto pa = std::filesystem::weakly_canonical(a, ec1);
    const auto pb = std::filesystem::weakly_canonical(b, ec2);
    return ec1 || ec2 ? a == b : pa == pb;
}

// Keeps the order of --rect, so the message shows the numbers as they were entered.
std::string rectText(const Rect2D& r) {
    std::ostringstream t;
    t << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return t.str();
}
} // namespace

// Declares the options, parses, then copies the shared locals into s and tests the values against
// each other. Many options write straight into s, so after Help or Error it may be partly filled;
// it is complete only when Run is returned.
TerrainCommandLineResult parseTerrainCommandLine(int argc, const char* const* argv,
                                                 TerrainSettings& s, std::ostream& out,
                                                 std::ostream& err) {
    CLI::App app("Makes a height-map terrain, by random midpoint displacement or from the "
                 "brightness of a 24-bit BMP image, and writes it as a 3VN mesh file.",
                 "sdlterrain");
    app.require_subcommand(1);

    // Both subcommands bind rect and the two levels to the same variables, which works because
    // only one subcommand is parsed in a run.
    std::vector<double> rect, corners;
    double seaLevel = 0, rockLevel = 0;
    // Wider than the 32-bit seed in s, so that -1 or 4294967296 reaches the range check as typed
    // and is refused instead of wrapping.
    long long seed = 0;

    CLI::App* generate = app.add_subcommand(
        "generate", "a random terrain by midpoint displacement, on a grid of 2^k x 2^k "
                    "vertices (the smallest power of two not below the size)");
    // The upper limit is itself a power of two, 2^12, so rounding up cannot pass it: 4095 becomes
    // 4096.
    generate->add_option("--size", s.size, "the grid size; 5 makes 8 x 8 vertices")
        ->check(CLI::Range(1, TerrainMap::MAX_SIZE))
        ->required();
    generate
        ->add_option("--corners", corners,
                     "the heights h00,h01,h10,h11 of the corners (x,z) = (0,0), (0,last), "
                     "(last,0), (last,last)")
        ->delimiter(',')
        ->expected(4)
        ->check(finiteNumber)
        ->check(magnitude)
        ->required();
    generate->add_option("--amplitude", s.amplitude, "the largest displacement of the first level")
        ->check(finiteNumber)
        ->check(between(0, MAX_MAGNITUDE))
        ->required();
    // With an amplitude of 8 and a roughness of 0.5 the levels get 8, 4, 2 and so on; 1 keeps the
    // amplitude the same at every level.
    generate
        ->add_option("--roughness", s.roughness,
                     "the factor on the amplitude from one level to the next finer one")
        ->check(finiteNumber)
        ->check(between(0, MAX_ROUGHNESS))
        ->required();
    generate
        ->add_option("--seed", seed,
                     "seed of the random numbers; the same seed gives the same terrain")
        ->check(CLI::Range(0LL, 4294967295LL))
        ->capture_default_str();
    addCommonOptions(*generate, s, rect, seaLevel, rockLevel);

    CLI::App* fromBmp = app.add_subcommand(
        "from-bmp", "a terrain whose heights are the brightness of a 24-bit BMP image: one "
                    "vertex per pixel, x from the image's right edge to its left, z from its "
                    "bottom row up");
    fromBmp->add_option("image", s.imageFile, "the BMP image")->required();
    // Negative scales pass the check too; white then lies below black.
    addNumber(*fromBmp, "--height-scale", s.heightScale, "the height of a white pixel (black is 0)")
        ->required();
    addCommonOptions(*fromBmp, s, rect, seaLevel, rockLevel);

    switch (parseCommandLine(app, argc, argv, "sdlterrain", out, err)) {
    case CommandLineParse::Parsed:
        break;
    case CommandLineParse::Help:
        return TerrainCommandLineResult::Help;
    case CommandLineParse::Error:
        return TerrainCommandLineResult::Error;
    }
    // One subcommand is required, so if it was not generate it was from-bmp. Both have options of
    // the same names, and the counts below must come from the one that was used.
    const CLI::App* used = generate->parsed() ? generate : fromBmp;
    s.source =
        generate->parsed() ? TerrainSettings::Source::Generate : TerrainSettings::Source::Image;

    s.rect.set(rect[0], rect[1], rect[2], rect[3]);
    // The corners are required for generate but do not exist for from-bmp, where the list stays
    // empty and the four heights become 0.
    for (int i = 0; i < 4; ++i) s.corners[i] = corners.empty() ? 0 : corners[i];
    // The range check has held seed to 0 to 4294967295, so the conversion loses nothing.
    s.seed = std::uint32_t(seed);
    s.seaLevelGiven = used->count("--sea-level") > 0;
    s.seaLevel = seaLevel;
    s.rockLevelGiven = used->count("--rock-level") > 0;
    s.rockLevel = rockLevel;

    // These rules join several options, so they can only be tested after parsing. The chain stops
    // at the first problem, and the image is compared with the outputs only when there is one.
    std::string problem;
    // Only equal edges are refused, as they would put all vertices of that axis at one coordinate.
    // A rectangle with left above right is accepted.
    if (s.rect.left == s.rect.right)
        problem = "--rect: the rectangle has no width [" + rectText(s.rect) + "]";
    else if (s.rect.top == s.rect.bottom)
        problem = "--rect: the rectangle has no depth [" + rectText(s.rect) + "]";
    else if (!s.previewFile.empty() && samePath(s.previewFile, s.outputFile))
        problem = "the mesh and the preview would be the same file [" + s.outputFile + "]";
    else if (s.source == TerrainSettings::Source::Image)
        for (const std::string* name : {&s.outputFile, &s.previewFile})
            if (!name->empty() && samePath(*name, s.imageFile))
                problem = "the output would replace the image [" + *name + "]";
    // Reported on err and returned as Error, the same result as for a failed parse, so the caller
    // has one case to handle.
    if (!problem.empty()) {
        err << "sdlterrain -> " << problem << " (see --help)." << std::endl;
        return TerrainCommandLineResult::Error;
    }
    return TerrainCommandLineResult::Run;
}
