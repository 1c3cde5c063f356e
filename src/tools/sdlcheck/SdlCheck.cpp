// sdlcheck's command line: one subcommand a kind of input file.
#include "tools/sdlcheck/SdlCheck.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "tools/sdlcheck/FileChecks.h"

namespace {

// A kind of file is one entry here; scenes (several files a run), meshes and OBJ models come
// the same way.
struct FileKind {
    const char* command;
    const char* description;
    bool (*check)(const std::string& file, std::ostream& out);
};

const FileKind fileKinds[] = {
    {"bmp", "a 24-bit BMP image (image textures, terrain heights)", checkBmpFile},
    {"camera-path", "a camera path: a point count, then that many points x y z",
     checkCameraPathFile},
    {"polyline",
     "a polyline file: a polyline count, then per polyline a point count and that "
     "many points x y",
     checkPolylineFile},
};

} // namespace

int runSdlCheck(int argc, const char* const* argv) {
    CLI::App app("Reads an input file of sdlview with its own reader, without a window, and "
                 "prints what was read and the reader's messages. Status 0 when the reader "
                 "accepted the file, 1 when not, 2 for a usage error.",
                 "sdlcheck");
    app.require_subcommand(1);
    std::string file;
    std::vector<std::pair<CLI::App*, const FileKind*>> commands;
    for (const FileKind& kind : fileKinds) {
        CLI::App* sub = app.add_subcommand(kind.command, std::string("checks ") + kind.description);
        sub->add_option("file", file, "the file to check")->required();
        commands.emplace_back(sub, &kind);
    }

    std::vector<std::string> args;
    for (int i = argc - 1; i >= 1; --i) args.emplace_back(argv[i]);
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "sdlcheck -> " << e.what() << " (see --help)." << std::endl;
        return 2;
    }
    for (const auto& [sub, kind] : commands)
        if (sub->parsed()) return kind->check(file, std::cout) ? 0 : 1;
    return 2; // not reached: one subcommand is required
}
