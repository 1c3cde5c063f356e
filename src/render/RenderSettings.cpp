// The batch renderer's command line.
#include "render/RenderSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <locale>
#include <ostream>
#include <sstream>

#include "util/CommandLine.h"
#include "util/NumberText.h"
#include "util/ShownText.h"

namespace {
// Turns the arguments of one batch render into a RenderSettings, or refuses them with a message on
// err. parseRenderCommandLine() declares the options with the fields they fill and their simple
// checks, lets parseCommandLine() read the arguments, then checks by hand what one option's
// validator cannot: combinations of options, texts holding several numbers, and limits that depend
// on the picture's size. The settings are filled along the way, so after Help or Error they may be
// partly written. The output name is settled last, from helpers that only build strings.
constexpr int MAX_EDGE = MAX_PICTURE_EDGE;
constexpr long long MAX_PIXELS = MAX_PICTURE_PIXELS;
// Every level of the ray tree keeps a bundle of this many rays while it is traced, and a level
// may go as deep as the recursion limit: this bounds them to well under a megabyte each.
constexpr int MAX_BUNDLE = 1000;
// A fly-through of an hour at 25 frames a second and then some.
constexpr int MAX_FRAMES = 100000;

// "x,y": two whole numbers from 0.
bool readPixel(const std::string& text, int& x, int& y) {
    // Splits at the first comma, so "12,7" gives 12 and 7, while "1,2,3" leaves "2,3" for y and
    // fails the digit test. x may already be written when y fails.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    auto number = [](const std::string& t, int& v) {
        // Nine digits at most keep std::stoi from overflowing: 999999999 still fits a 32-bit int.
        // A sign, a blank or a point fails the digit test.
        if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
            return false;
        v = std::stoi(t);
        return true;
    };
    return number(text.substr(0, comma), x) && number(text.substr(comma + 1), y);
}

// A CLI11 validator accepts by returning an empty string; a text that isn't empty is the error
// message.
const CLI::Validator pixelPosition(
    [](std::string& text) -> std::string {
        int x = 0, y = 0;
        return readPixel(text, x, y) ? "" : "a pixel is given as x,y [" + text + "]";
    },
    "X,Y");

// Refuses an explicit empty name, so that an empty outputFile after parsing can only mean that no
// -o was given.
const CLI::Validator nonEmptyName(
    [](std::string& text) -> std::string { return text.empty() ? "empty file name" : ""; }, "");
} // namespace

std::string defaultOutputName(const std::string& sceneFile) {
    // stem() drops the folders and the last extension alone: "a/room.v2.sdl" gives "room.v2.png".
    std::filesystem::path stem = std::filesystem::path(sceneFile).stem();
    if (stem.empty()) stem = "render";
    return stem.string() + ".png";
}

namespace {
// The number with at least `digits` digits, more when the count needs them.
std::string padded(int value, int count, int digits) {
    // The width follows the count, not the value, so the names of one series have equal length and
    // sort in order: with 12000 frames, frame 7 becomes 00007. The max with 0 below keeps a value
    // wider than that from turning into a huge unsigned length.
    const int needed = std::max(digits, int(std::to_string(count).size()));
    std::string text = std::to_string(value);
    return std::string(std::size_t(std::max(0, needed - int(text.size()))), '0') + text;
}
} // namespace

std::string frameFileName(const std::string& outputFile, int k, int frames) {
    std::filesystem::path path(outputFile);
    const std::string numbered =
        path.stem().string() + "_" + padded(k, frames, 4) + path.extension().string();
    // The folder of the output name is kept; for a name without one, parent_path() is empty and
    // the result stays a plain file name.
    return (path.parent_path() / numbered).string();
}

std::string defaultTileName(const std::string& sceneFile, int k, int n, int frame, int frames) {
    std::filesystem::path stem = std::filesystem::path(sceneFile).stem();
    if (stem.empty()) stem = "render";
    std::string name = stem.string();
    // A frame of 0 stands for a single picture, whose tile name carries no frame number.
    if (frame > 0) name += "_" + padded(frame, frames, 4);
    return name + "_" + padded(k, n, 2) + "of" + padded(n, n, 2) + ".tile";
}

namespace {

// Numbers of the command line in the classic locale, whole arguments only.
bool parseNumber(const std::string& text, double& value) {
    // The stream extraction below would skip leading blanks, so they are refused here first.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    char rest;
    // The second extraction has to fail: it finds a character left over after the number, as in
    // "1.5x".
    return (in >> value) && !(in >> rest) && std::isfinite(value);
}

// "x,y,z" or "x0,y0,x1,y1": exactly count numbers between commas.
bool parseNumbers(const std::string& text, std::size_t count, double* values) {
    std::size_t start = 0, k = 0;
    for (;; ++k) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        // The count is tested before values[k] is touched, so a text with too many numbers never
        // writes past the caller's array. An empty piece, as in "1,,3", fails in parseNumber().
        if (k >= count || !parseNumber(text.substr(start, end - start), values[k])) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // k is the index of the last number read, so "1,2" ends with k = 1 and fails when three are
    // wanted. The values read up to a failure stay in the array.
    return k + 1 == count;
}

} // namespace

// The options hold references to s and to the local variables below, which are filled when
// parseCommandLine() runs; nothing may read them before that. The defaults in the help text are
// taken from s as the options are declared, so s should come in freshly constructed.
CommandLineResult parseRenderCommandLine(int argc, const char* const* argv, RenderSettings& s,
                                         std::ostream& out, std::ostream& err) {
    CLI::App app("Ray-traces an SDL scene into an image file: the viewer's R key without a "
                 "window.",
                 "sdlrender");
    app.get_formatter()->column_width(34);
    app.add_option("scene", s.sceneFile, "the SDL scene file")->required();
    app.add_option("-o,--output", s.outputFile,
                   "the image file: PNG, BMP or PFM (linear floating-point colours) by its "
                   "extension (default: the scene's base name with .png, in the working "
                   "directory)")
        ->check(nonEmptyName);
    app.add_option("--width", s.width, "picture width in pixels")
        ->check(CLI::Range(1, MAX_EDGE))
        ->capture_default_str();
    app.add_option("--height", s.height, "picture height in pixels")
        ->check(CLI::Range(1, MAX_EDGE))
        ->capture_default_str();
    app.add_option("--block", s.trace.blockSize, "edge in pixels of the block one colour fills")
        ->check(CLI::Range(1, MAX_EDGE))
        ->capture_default_str();
    // Read into a local flag because the setting itself is an enum; it is translated to a
    // FrameLayout after parsing.
    bool viewerFrame = false;
    app.add_flag("--viewer-frame", viewerFrame,
                 "the viewer's layout: blocks from one block in, with its black frame, pixel for "
                 "pixel as the viewer's R key traces (default: every pixel, partial blocks at "
                 "the right and top edges)");
    app.add_option("--aa", s.trace.antiAliasingMode, "rays per block: 0 one, 1 five, 2 nine")
        ->check(CLI::Range(0, 2))
        ->capture_default_str();
    app.add_flag("--jitter", s.trace.jitterSamples,
                 "jitter the five or nine rays of a block (default: off)");
    app.add_option("--shadows", s.trace.shadowMode,
                   "0 no shadows, 1 shadow feelers, 2 area-light feeler bundles")
        ->check(CLI::Range(0, 2))
        ->capture_default_str();
    app.add_option("--bundle", s.trace.bundleSize,
                   "rays per bundle of glossy, translucent and area-light rays")
        ->check(CLI::Range(1, MAX_BUNDLE))
        ->capture_default_str();
    app.add_flag("--normalize", s.trace.normalizeIntensity,
                 "rescale the picture when a colour exceeds 1 (default: off)");
    app.add_option("--target", s.trace.intensityTarget,
                   "the largest colour component after rescaling")
        ->check(finiteNumber)
        ->check(CLI::Range(0.1, 1e6))
        ->capture_default_str();
    // Kept as text, since the option takes either a number or the word clock; it is decoded after
    // parsing.
    std::string seedText;
    app.add_option("--seed", seedText,
                   "seed of the random numbers, 0 to 4294967295, or clock for the clock's "
                   "seconds as the viewer takes them (default: 0)")
        ->type_name("N|clock");
    app.add_option("--threads", s.threads,
                   "trace with this many threads; the picture is the same for any "
                   "number, but its random numbers differ from the viewer's single sequence "
                   "(default: no threads, the viewer's sequence)")
        ->check(CLI::Range(1, 256));
    std::string eyeText, lookText, upText;
    app.add_option("--eye", eyeText, "the eye point (default: the scene's, else 0,2,3)")
        ->type_name("X,Y,Z");
    app.add_option("--look", lookText, "the point looked at (default: the scene's, else 0,0,0)")
        ->type_name("X,Y,Z");
    app.add_option("--up", upText, "the up direction (default: the scene's, else 0,1,0)")
        ->type_name("X,Y,Z");
    double angle = 0;
    // The option's handle is kept to ask later whether the option was given, which the value alone
    // does not tell.
    CLI::Option* angleOption =
        app.add_option("--angle", angle,
                       "the view angle in degrees, above 0 and below 180 (default: the scene's, "
                       "else 45)")
            ->check(finiteNumber)
            ->check(CLI::Range(0.0, 180.0));
    std::string regionText;
    CLI::Option* regionOption =
        app.add_option("--region", regionText,
                       "trace only the pixels x0 <= x < x1, y0 <= y < y1, counted from the "
                       "top-left corner of the picture; the rest stays black (default: the "
                       "whole picture)")
            ->type_name("X0,Y0,X1,Y1");
    // needs() makes the parser refuse --crop without --region, so crop implies that the region's
    // corners were given.
    app.add_flag("--crop", s.crop, "write only the region, a picture of its size (default: off)")
        ->needs(regionOption);
    app.add_flag("--strict", s.strict,
                 "write no picture when reading the scene met any problem or lowered a value "
                 "(default: off, the picture shows what was read)");
    std::string pick;
    app.add_option("--pick", pick,
                   "print the ray tree of the pixel at column x, row y (from the top-left "
                   "corner) instead of writing an image (default: no pick)")
        ->check(pixelPosition);
    std::string tileText;
    // A tile and a region both choose which part of the picture is traced, so the parser refuses
    // the two together.
    CLI::Option* tileOption =
        app.add_option("--tile", tileText,
                       "render tile K of N, 1 <= K <= N <= the picture's rows of blocks: a band "
                       "of whole block rows, the tiles from the top down, written with the "
                       "render's fingerprint into a tile file for sdlrender merge (-o "
                       "NAME.tile; default: the scene's base name with _KKofNN.tile). A tile "
                       "always draws the per-block random numbers of --threads, on one thread "
                       "unless --threads gives more, so the merged picture is byte for byte "
                       "the one of a single run with --threads and the same seed (default: the "
                       "whole picture)")
            ->type_name("K/N")
            ->excludes(regionOption);
    CLI::Option* pathOption =
        app.add_option("--path", s.pathFile,
                       "a camera path file (a count, then that many points x y z): the eye "
                       "travels along it, still looking at the same point (default: no path)")
            ->type_name("FILE")
            ->check(nonEmptyName);
    CLI::Option* framesOption =
        app.add_option("--frames", s.frames,
                       "with --path: a fly-through of N pictures, the eyes spread evenly along "
                       "the path from its first point to its last, written as the -o name with "
                       "the frame's number before the extension, at least four digits: "
                       "out_0001.png ... (default: no fly-through)")
            ->check(CLI::Range(1, MAX_FRAMES))
            ->needs(pathOption);
    // Closes the circle: --frames already needs --path, and this makes --path need --frames. It
    // has to come after the frames option is created.
    pathOption->needs(framesOption);
    // No range is checked on K here; only the presence of --frames is required.
    CLI::Option* frameOption =
        app.add_option("--frame", s.frame,
                       "only frame K (1 ... N) of the --frames, under the name it has in the "
                       "whole fly-through (default: every frame)")
            ->needs(framesOption);
    app.add_flag("--quiet", s.quiet,
                 "no progress and no closing line on standard error (default: a bar on a "
                 "terminal, a line per 10 % otherwise)");
    app.add_option("--png-level", s.pngLevel,
                   "zlib's compression level of a PNG file, 0 (fastest, largest) to 9 (slowest, "
                   "smallest)")
        ->check(CLI::Range(0, 9))
        ->capture_default_str();
    app.add_flag("--stats", s.stats,
                 "print the time spent reading, building the hierarchy, tracing and writing, "
                 "the rays per second and the peak memory (default: off)");

    app.footer("Tiles are merged into the picture with\n"
               "  sdlrender merge TILE... -o OUT.png|OUT.bmp|OUT.pfm   (see sdlrender merge "
               "--help)");

    // Returns Error so that a check can print its message and leave in one statement.
    auto refuse = [&](const std::string& text) {
        err << "sdlrender -> " << text << " (see --help)." << std::endl;
        return CommandLineResult::Error;
    };
    switch (parseCommandLine(app, argc, argv, "sdlrender", out, err)) {
    case CommandLineParse::Parsed:
        break;
    case CommandLineParse::Help:
        return CommandLineResult::Help;
    case CommandLineParse::Error:
        return CommandLineResult::Error;
    }
    // Taken from the option's presence rather than its value, so an explicit --frame 0 still
    // counts as a request for one frame instead of passing for the whole fly-through.
    s.oneFrame = frameOption->count() > 0;
    if (tileOption->count()) {
        const std::size_t slash = tileText.find('/');
        // Same digit rule as for a pixel. "3/16" gives tileK 3 and tileN 16; "3/16/2" fails
        // because the second part still holds a slash. That K lies within 1 ... N is not checked
        // here.
        auto whole = [](const std::string& t, int& v) {
            if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
                return false;
            v = std::stoi(t);
            return true;
        };
        if (slash == std::string::npos || !whole(tileText.substr(0, slash), s.tileK) ||
            !whole(tileText.substr(slash + 1), s.tileN))
            return refuse("--tile: a tile given as K/N, two whole numbers, expected [" +
                          shownToken(tileText) + "]");
        s.tile = true;
        if (!pick.empty()) return refuse("--pick: a pixel of the whole picture, not of a tile");
        // A tile file holds a band of one picture, so a whole fly-through cannot be asked for as a
        // tile. --tile with --frames and --frame together is allowed.
        if (s.frames > 0 && !s.oneFrame)
            return refuse("--tile: a tile of one picture; with --frames, --frame K says which");
    }
    if (!pick.empty() && s.frames > 0 && !s.oneFrame)
        return refuse("--pick: a pixel of one picture; with --frames, --frame K says which");
    if (pathOption->count() && app.count("--eye"))
        return refuse("--eye and --path: the path gives the eye");
    // Both edges can be within their own limit while the product is not: 16384 x 4096 is exactly
    // the 67108864 pixels allowed, 16384 x 4097 is refused. The cast makes the product a 64-bit
    // one, whatever the edges.
    if (static_cast<long long>(s.width) * s.height > MAX_PIXELS) {
        err << "sdlrender -> the picture is too large [" << s.width << " x " << s.height
            << "]; at most " << MAX_PIXELS << " pixels." << std::endl;
        return CommandLineResult::Error;
    }
    s.trace.layout = viewerFrame ? FrameLayout::Viewer : FrameLayout::Full;

    // The presence test brings an explicit empty seed to the refusal below; without it, an empty
    // text would silently mean the default.
    if (!seedText.empty() || app.count("--seed")) {
        if (seedText == "clock") {
            s.seedFromClock = true;
        } else {
            // Digits only: no sign, no blanks, no exponent.
            const bool digits = !seedText.empty() && seedText.size() <= 10 &&
                                seedText.find_first_not_of("0123456789") == std::string::npos;
            // std::stoull throws on text without a number, so it runs only when the digit test
            // passed. Ten digits fit 64 bits easily, and the limit is compared before narrowing:
            // 4294967296 is refused instead of wrapping to 0.
            const unsigned long long seed = digits ? std::stoull(seedText) : 0;
            if (!digits || seed > 4294967295ULL)
                return refuse("--seed: a number from 0 to 4294967295 or clock expected [" +
                              shownToken(seedText) + "]");
            s.seed = std::uint32_t(seed);
        }
    }

    // Scratch space shared by the camera options and the region; each use reads its numbers out
    // before the next one overwrites them.
    double v[4];
    auto point = [&](const std::string& name, const std::string& text,
                     std::optional<Point3D>& target) {
        // An option not given is a success that leaves the target empty, which keeps "use the
        // scene's value" apart from any point typed in. False is returned for malformed text
        // alone.
        if (!app.count(name)) return true;
        if (!parseNumbers(text, 3, v)) return false;
        target = Point3D(v[0], v[1], v[2]);
        return true;
    };
    if (!point("--eye", eyeText, s.eye))
        return refuse("--eye: three numbers x,y,z expected [" + shownToken(eyeText) + "]");
    if (!point("--look", lookText, s.look))
        return refuse("--look: three numbers x,y,z expected [" + shownToken(lookText) + "]");
    if (app.count("--up")) {
        if (!parseNumbers(upText, 3, v))
            return refuse("--up: three numbers x,y,z expected [" + shownToken(upText) + "]");
        s.up = Vector3D(v[0], v[1], v[2]);
        // A zero vector names no direction, so it is refused once the three numbers have been
        // read.
        if (s.up->length() == 0) return refuse("--up: the up direction has no length");
    }
    // Compares just the two points from the command line. When one of them comes from the scene
    // file, it is not known here.
    if (s.eye && s.look && *s.eye == *s.look)
        return refuse("--eye and --look: the eye looks at itself");
    if (angleOption->count()) {
        // The parser's range includes its ends, so 0 and 180 get this far and are refused here.
        if (!(angle > 0 && angle < 180))
            return refuse("--angle: above 0 and below 180 degrees expected [" +
                          doubleToString(angle) + "]");
        s.angle = angle;
    }

    if (regionOption->count()) {
        const bool numbers = parseNumbers(regionText, 4, v);
        bool whole = numbers;
        // Starts false when the text did not parse, so v is then never read. The numbers are read
        // as doubles, so "1e2" passes as 100 while 1.5 is refused.
        for (int k = 0; k < 4 && whole; ++k) whole = v[k] == std::floor(v[k]);
        if (!whole)
            return refuse("--region: four whole numbers x0,y0,x1,y1 expected [" +
                          shownToken(regionText) + "]");
        // Compared as doubles before the casts below, since converting a value such as 1e300 to
        // int would be undefined. The upper bounds are exclusive, so x1 may equal the width and y1
        // the height; an empty region is refused.
        if (!(v[0] >= 0 && v[0] < v[2] && v[2] <= s.width && v[1] >= 0 && v[1] < v[3] &&
              v[3] <= s.height))
            return refuse("--region: 0 <= x0 < x1 <= " + std::to_string(s.width) +
                          " and 0 <= y0 < y1 <= " + std::to_string(s.height) + " expected [" +
                          shownToken(regionText) + "]");
        s.region = true;
        s.regionX0 = int(v[0]), s.regionY0 = int(v[1]);
        s.regionX1 = int(v[2]), s.regionY1 = int(v[3]);
        // The trace counts rows from the bottom.
        s.trace.useRegion = true;
        // Flipping swaps the roles of the two bounds: with height 480, the rows 100 to 200 from
        // the top become 480 - 200 = 280 to 480 - 100 = 380 from the bottom, still with the upper
        // bound exclusive.
        s.trace.region = {s.regionX0, s.height - s.regionY1, s.regionX1, s.height - s.regionY0};
    }
    if (!pick.empty()) {
        // The validator has already accepted the text, so this sets pick to true and stores the
        // position. Only here can it be compared with the picture: width 640 allows columns 0 to
        // 639.
        s.pick = readPixel(pick, s.pickX, s.pickY);
        if (s.pickX >= s.width || s.pickY >= s.height)
            return refuse("the pixel to pick lies outside the picture [" + shownToken(pick) + "]");
    }
    if (s.tile) {
        // Has to come before the general default below, which would otherwise give the tile a .png
        // name that the extension check refuses.
        if (s.outputFile.empty())
            s.outputFile =
                defaultTileName(s.sceneFile, s.tileK, s.tileN, s.oneFrame ? s.frame : 0, s.frames);
        // The comparison is exact, so a name ending in ".TILE" is refused too.
        const std::string ext = std::filesystem::path(s.outputFile).extension().string();
        if (ext != ".tile")
            return refuse("--tile: a tile file's name ends in .tile [" +
                          shownFileName(s.outputFile) + "]");
    }
    // From here on outputFile is never empty: it holds the name given, the tile's default or this
    // one.
    if (s.outputFile.empty()) s.outputFile = defaultOutputName(s.sceneFile);
    return CommandLineResult::Render;
}
