// Finding the files of a scene by its tokens, and watching their state.
#include "scene/SceneFileWatch.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "math/Random.h"
#include "scene/Scene.h"
#include "scene/SceneReader.h"

namespace {

// Files larger than this are not scene files the reader would take.
constexpr long long MAX_SCANNED_SIZE = 256LL << 20;

// The names after INCLUDE, IMAGETEXTURE and MESH, as the reader's tokens give them (comments
// and definition bodies alike): a name in a definition that is never used is watched too,
// which costs nothing.
void collect(const std::string& file, std::vector<std::string>& files, Scene& scratch) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MAX_SCANNED_SIZE)
        return;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    SceneReader tokens(scratch);
    tokens.setInput(text.str());
    std::vector<std::string> included;
    for (;;) {
        const std::string t = tokens.readToken();
        if (t.empty() || t == " ") break;
        const TokenKind k = SceneReader::classifyToken(t);
        if (k != TokenKind::Include && k != TokenKind::ImageTexture && k != TokenKind::Mesh)
            continue;
        const std::string name = tokens.readToken();
        if (name.empty() || name == " ") break;
        if (std::find(files.begin(), files.end(), name) != files.end()) continue;
        files.push_back(name);
        if (k == TokenKind::Include) included.push_back(name);
    }
    for (const std::string& name : included) collect(name, files, scratch);
}

} // namespace

void SceneFileWatch::watch(const std::string& scene) {
    sceneFile = scene;
    files.assign(1, scene);
    {
        // A scene, even one never read into, fills its noise tables from the program's random
        // sequence: the watch must not move it on.
        const RandomState own = getRandomState();
        Scene scratch;
        collect(scene, files, scratch);
        setRandomState(own);
    }
    stamps.clear();
    for (const std::string& f : files) stamps.push_back(stampOf(f));
}

bool SceneFileWatch::changed() {
    bool any = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Stamp now = stampOf(files[i]);
        if (!(now == stamps[i])) any = true;
        stamps[i] = now;
    }
    return any;
}

SceneFileWatch::Stamp SceneFileWatch::stampOf(const std::string& file) {
    Stamp s;
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return s;
    s.present = true;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.inode = st.st_ino;
    return s;
}
