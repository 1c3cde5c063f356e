// The viewer's command line: sdlview [--threads N] [--watch] [scene.sdl], and its help.
#pragma once

#include <iosfwd>
#include <string>

struct ViewerCommandLine {
    std::string sceneFile = "scene.sdl";
    int threads = 1; // parseViewerCommandLine starts it at the machine's cores
    bool watch = false;
};

enum class ViewerStart { Run, Help, Error };

// The first argument that is no option names the scene file; further ones are ignored. "--"
// ends the options. Help goes to out, an unusable argument gives one line on err.
ViewerStart parseViewerCommandLine(int argc, const char* const* argv, ViewerCommandLine& line,
                                   std::ostream& out, std::ostream& err);

// The usage, the options, every key and the mouse actions.
std::string viewerHelp();
