// The batch renderer's command line.
#include "render/RenderSettings.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <filesystem>
#include <ostream>

namespace {
// Big enough for posters, small enough that the colour and 8-bit pictures fit in memory.
constexpr int MAX_EDGE = 16384;
constexpr long long MAX_PIXELS = 8192LL * 8192LL;
// Every level of the ray tree keeps a bundle of this many rays while it is traced, and a level
// may go as deep as the recursion limit: this bounds them to well under a megabyte each.
constexpr int MAX_BUNDLE = 1000;

// A range check lets a NaN through (no comparison with it is true).
const CLI::Validator finiteNumber(
    [](std::string& text) -> std::string {
        double value = 0;
        if (CLI::detail::lexical_cast(text, value) && !std::isfinite(value))
            return "Value " + text + " is not a finite number";
        return "";
    },
    "");

// "x,y": two whole numbers from 0.
bool readPixel(const std::string& text, int& x, int& y) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    auto number = [](const std::string& t, int& v) {
        if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
            return false;
        v = std::stoi(t);
        return true;
    };
    return number(text.substr(0, comma), x) && number(text.substr(comma + 1), y);
}

const CLI::Validator pixelPosition(
    [](std::string& text) -> std::string {
        int x = 0, y = 0;
        return readPixel(text, x, y) ? "" : "a pixel is given as x,y [" + text + "]";
    },
    "X,Y");

const CLI::Validator nonEmptyName(
    [](std::string& text) -> std::string { return text.empty() ? "empty file name" : ""; }, "");
} // namespace

std::string defaultOutputName(const std::string& sceneFile) {
    std::filesystem::path stem = std::filesystem::path(sceneFile).stem();
    if (stem.empty()) stem = "render";
    return stem.string() + ".png";
}

CommandLineResult parseRenderCommandLine(int argc, const char* const* argv, RenderSettings& s,
                                         std::ostream& out, std::ostream& err) {
    CLI::App app("Ray-traces an SDL scene into a PNG or BMP image, as the viewer's R key "
                 "traces it into the window.",
                 "sdlrender");
    app.add_option("scene", s.sceneFile, "the SDL scene file")->required();
    app.add_option("-o,--output", s.outputFile,
                   "the image file, PNG or BMP by its extension (default: the scene's base "
                   "name with .png, in the working directory)")
        ->check(nonEmptyName);
    app.add_option("--width", s.width, "window width in pixels")
        ->check(CLI::Range(1, MAX_EDGE))
        ->capture_default_str();
    app.add_option("--height", s.height, "window height in pixels")
        ->check(CLI::Range(1, MAX_EDGE))
        ->capture_default_str();
    app.add_option("--block", s.trace.blockSize, "edge in pixels of the block one colour fills")
        ->check(CLI::Range(1, MAX_EDGE))
        ->capture_default_str();
    app.add_option("--aa", s.trace.antiAliasingMode, "rays per block: 0 one, 1 five, 2 nine")
        ->check(CLI::Range(0, 2))
        ->capture_default_str();
    app.add_flag("--jitter", s.trace.jitterSamples, "jitter the five or nine rays of a block");
    app.add_option("--shadows", s.trace.shadowMode,
                   "0 no shadows, 1 shadow feelers, 2 area-light feeler bundles")
        ->check(CLI::Range(0, 2))
        ->capture_default_str();
    app.add_option("--bundle", s.trace.bundleSize,
                   "rays per bundle of glossy, translucent and area-light rays")
        ->check(CLI::Range(1, MAX_BUNDLE))
        ->capture_default_str();
    app.add_flag("--normalize", s.trace.normalizeIntensity,
                 "rescale the picture when a colour exceeds 1");
    app.add_option("--target", s.trace.intensityTarget,
                   "the largest colour component after rescaling")
        ->check(finiteNumber)
        ->check(CLI::Range(0.1, 1e6))
        ->capture_default_str();
    long long seed = -1;
    app.add_option("--seed", seed,
                   "seed of the random numbers, for reproducible pictures (default: the clock)")
        ->check(CLI::Range(0LL, 4294967295LL));
    app.add_option("--threads", s.threads,
                   "trace with this many threads; the picture is the same for any number, but "
                   "its random numbers differ from the viewer's single sequence")
        ->check(CLI::Range(1, 256));
    std::string pick;
    app.add_option("--pick", pick,
                   "print the ray tree of the pixel at column x, row y (from the top-left "
                   "corner) instead of writing an image")
        ->check(pixelPosition);
    app.add_flag("--quiet", s.quiet, "no progress on standard error");
    app.add_flag("--stats", s.stats, "print the wall time and the rays per second");

    std::vector<std::string> args;
    for (int i = argc - 1; i >= 1; --i) args.emplace_back(argv[i]);
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return CommandLineResult::Help;
    } catch (const CLI::ParseError& e) {
        err << "sdlrender -> " << e.what() << " (see --help)." << std::endl;
        return CommandLineResult::Error;
    }
    if (static_cast<long long>(s.width) * s.height > MAX_PIXELS) {
        err << "sdlrender -> the picture is too large [" << s.width << " x " << s.height
            << "]; at most " << MAX_PIXELS << " pixels." << std::endl;
        return CommandLineResult::Error;
    }
    if (!pick.empty()) {
        s.pick = readPixel(pick, s.pickX, s.pickY);
        if (s.pickX >= s.width || s.pickY >= s.height) {
            err << "sdlrender -> the pixel to pick lies outside the picture [" << pick << "]."
                << std::endl;
            return CommandLineResult::Error;
        }
    }
    s.seedGiven = seed >= 0;
    if (s.seedGiven) s.seed = std::uint32_t(seed);
    if (s.outputFile.empty()) s.outputFile = defaultOutputName(s.sceneFile);
    return CommandLineResult::Render;
}
