// sdlmeshgen: writes the mesh files of the built-in shapes into a directory
// (usage: sdlmeshgen OUTPUT-DIR [TEAPOT-PATCH-FILE]; the committed files are data/meshes).
#include <cstdio>
#include <filesystem>
#include <string>

#include "MeshWriters.h"
#include "Polyhedron.h"
#include "Teapot.h"

using namespace meshgen;

namespace {

// Returns 1 so that main can end with "return fail(...)"; the period is added here, so reasons are
// passed without one.
int fail(const std::string& why) {
    std::fprintf(stderr, "sdlmeshgen: %s.\n", why.c_str());
    return 1;
}

} // namespace

// Exits with 2 on wrong usage, 1 at the first failure and 0 on success. Files written before a
// failure stay in place.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: sdlmeshgen OUTPUT-DIR [TEAPOT-PATCH-FILE]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[1];
    const std::string patchFile = argc == 3 ? argv[2] : SDLMESHGEN_PATCHES;
    std::error_code ec;
    // A directory that already exists sets no error, so the tool can run again over its own
    // output.
    for (const char* sub : {"3vn", "3dm", "obj"}) {
        fs::create_directories(out / sub, ec);
        if (ec) return fail("can't create directory [" + (out / sub).string() + "]");
    }

    struct Solid {
        const char* file;
        Polyhedron (*make)();
    };
    // The directory in each name must be among those created above, and the extension picks the
    // writer: ".3dm" gets text3DM, anything else text3VN.
    const Solid solids[] = {{"3vn/buckyball.3vn", makeBuckyball},
                            {"3vn/diamond.3vn", makeDiamond},
                            {"3vn/dodecahedron.3vn", makeDodecahedron},
                            {"3vn/icosahedron.3vn", makeIcosahedron},
                            {"3vn/octahedron.3vn", makeOctahedron},
                            {"3vn/tetrahedron.3vn", makeTetrahedron},
                            {"3dm/pyramid.3dm", makePyramid}};
    std::string error;
    for (const Solid& solid : solids) {
        Polyhedron p = solid.make();
        // Checked before writing, so a solid with a bad face never reaches its file.
        std::string problem = p.checkConvex();
        if (!problem.empty()) return fail(std::string(solid.file) + ": " + problem);
        std::string path = (out / solid.file).string();
        bool is3DM = path.ends_with(".3dm");
        if (!writeFile(path, is3DM ? text3DM(p) : text3VN(p), error)) return fail(error);
    }

    std::vector<BezierPatch> patches;
    TeapotMesh teapot;
    // The || skips tessellation when reading fails, so error holds the reason from whichever step
    // failed.
    if (!readBezierPatches(patchFile, patches, error) || !tessellateTeapot(patches, teapot, error))
        return fail(error);
    // The fixed 32 in the header holds because tessellateTeapot rejects any other patch count.
    std::string obj = textOBJ("teapot: " + std::to_string(teapot.triangleCount) +
                                  " triangles from 32 bicubic Bezier patches, z up",
                              teapot.groups, error);
    if (obj.empty()) return fail(error);
    if (!writeFile((out / "obj/teapot.obj").string(), obj, error)) return fail(error);

    std::string flipped;
    // Zero-based patch numbers joined by spaces: 4 and 7 give "4 7".
    for (int k : teapot.flippedPatches) {
        if (!flipped.empty()) flipped += ' ';
        flipped += std::to_string(k);
    }
    // The 8 is the seven solids plus the teapot, so it must change with the table.
    std::printf("sdlmeshgen: wrote 8 mesh files into [%s]; teapot %zu triangles, patches turned "
                "over: %s.\n",
                out.string().c_str(), teapot.triangleCount,
                flipped.empty() ? "none" : flipped.c_str());
    return 0;
}
