// sdlcheck's command line: one subcommand a kind of input file.
#include "tools/sdlcheck/SdlCheck.h"

#include <iostream>
#include <string>
#include <vector>

#include "tools/sdlcheck/FileChecks.h"
#include "util/CommandLine.h"

namespace {

// A kind of file is one entry here.
struct FileKind {
    // The word typed after the program name; it becomes the name of the subcommand.
    const char* command;
    const char* description;
    // One signature for every kind, so that runSdlCheck can call any entry alike; checks without
    // options are fitted to it by plainCheck.
    bool (*check)(const std::string& file, const CheckOptions& options, std::ostream& out);
    bool scene = false; // several files a run, --strict and --verbose
};

// The check is a template argument, not a captured value, so each instance is an ordinary function
// whose address fits FileKind::check. The options are dropped.
template <bool (*check)(const std::string&, std::ostream&)>
bool plainCheck(const std::string& file, const CheckOptions&, std::ostream& out) {
    return check(file, out);
}

// checkSceneFile takes the options itself and stands here directly; the other checks go through
// plainCheck and leave scene at false.
const FileKind fileKinds[] = {
    {"scene",
     "scene files: every problem the reader meets, as file:line:col: lines, through "
     "INCLUDEd files and definitions, and a summary a file",
     checkSceneFile, true},
    {"mesh", "a mesh file (.3vn, .3dv, .3dm or .obj), read and cut into triangles as MESH does",
     plainCheck<checkMeshFile>},
    {"obj", "a Wavefront OBJ model and its material library, as the OBJ library reads them",
     plainCheck<checkObjFile>},
    {"bmp", "a 24-bit BMP image (image textures, terrain heights)", plainCheck<checkBmpFile>},
    {"camera-path", "a camera path: a point count, then that many points x y z",
     plainCheck<checkCameraPathFile>},
    {"polyline",
     "a polyline file: a polyline count, then per polyline a point count and that "
     "many points x y",
     plainCheck<checkPolylineFile>},
};

} // namespace

int runSdlCheck(int argc, const char* const* argv) {
    CLI::App app("Reads input files of sdlview with its own readers, without a window, and "
                 "prints what was read and the readers' messages. Status 0 when the reader "
                 "accepted every file, 1 when not, 2 for a usage error.",
                 "sdlcheck");
    // Exactly one subcommand must be given, which the search after the parse relies on.
    app.require_subcommand(1);
    // The parser keeps references to these variables and fills them in parseCommandLine, so they
    // must outlive it. The single-file subcommands can share file because only one of them is
    // parsed in a run.
    std::string file;
    std::vector<std::string> files;
    CheckOptions options;
    std::vector<std::pair<CLI::App*, const FileKind*>> commands;
    // Taken by reference because &kind is kept in commands: the address of a copy would dangle
    // after its turn of the loop.
    for (const FileKind& kind : fileKinds) {
        CLI::App* sub = app.add_subcommand(kind.command, std::string("checks ") + kind.description);
        if (kind.scene) {
            sub->add_option("files", files, "the scene files to check, one after the other")
                ->required();
            sub->add_flag("--strict", options.strict,
                          "count warnings (values lowered to a limit) as problems");
            sub->add_flag("--verbose", options.verbose,
                          "also show the reader's own lines (loading lines, messages) on "
                          "standard output, as the viewer prints them");
        } else {
            sub->add_option("file", file, "the file to check")->required();
        }
        commands.emplace_back(sub, &kind);
    }

    switch (parseCommandLine(app, argc, argv, "sdlcheck", std::cout, std::cerr)) {
    case CommandLineParse::Parsed:
        break;
    case CommandLineParse::Help:
        return 0;
    case CommandLineParse::Error:
        return 2;
    }
    for (const auto& [sub, kind] : commands) {
        if (!sub->parsed()) continue;
        if (!kind->scene) return kind->check(file, options, std::cout) ? 0 : 1;
        bool all = true;
        // The check stands before the && so that it runs for each file even after a failure. If
        // the first of two files fails and the second passes, both are reported, all stays false
        // and the status is 1.
        for (const std::string& f : files) all = kind->check(f, options, std::cout) && all;
        return all ? 0 : 1;
    }
    return 2; // not reached: one subcommand is required
}
