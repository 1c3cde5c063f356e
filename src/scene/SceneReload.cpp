// Reading a scene file while watching what the reading prints.
#include "scene/SceneReload.h"

#include <iostream>
#include <regex>

#include "scene/Scene.h"
#include "util/LineTap.h"
#include "util/ProgramExit.h"

namespace {

// Lines that are not the loading lines every read prints. Messages name their problem in many
// places (the reader, images, included files); their lines are the one thing they share.
bool isProblem(const std::string& line) {
    // A scene file, its objects, an image read to its end, a mesh read and triangulated.
    static const std::regex loading(
        "Loading SDL-file \\[.*\\]\\.\\.\\.|"
        "  -> [0-9]+ geometric objects loaded for \\[.*\\]\\.|"
        "Loading \\[.*\\] [-=]* done\\.|"
        "Reading mesh from \\[.*\\]\\.\\.\\.|"
        "  -> #vertices\\([0-9]+\\), #normals\\([0-9]+\\), #faces\\([0-9]+\\)|"
        "Triangulating mesh, done \\([0-9]+ triangles generated\\)\\.");
    return !std::regex_match(line, loading);
}

} // namespace

bool readSceneCleanly(Scene& scene, const std::string& fileName) {
    int problems = 0;
    {
        const LineTap messages(std::cout, [&](const std::string& line) {
            if (isProblem(line)) ++problems;
        });
        try {
            const FatalExitsThrow fatalErrorsReturn;
            scene.readFromFile(fileName);
        } catch (const ProgramExitRequest&) {
            return false;
        }
    }
    return scene.isLoaded() && problems == 0;
}
