// GLMLib: Wavefront OBJ/MTL reading, normals, unitizing and other processing, writing, drawing.
#pragma once

#include <cstdint>
#include <string>

#include "glm/GLMModel.h"

class GLMTextReader;

// Operations on a GLMModel record. Warnings and errors go to standard error, one line each,
// beginning "GLMLib::". A file that cannot be opened ends the program (status 1), as does an
// unknown vertex keyword; files that are merely damaged are read as far as they make sense,
// with a message for each problem (at most ten a file, then a count).
class GLMLib {
public:
    // Mode bits of drawing and writing.
    static constexpr unsigned MODE_NONE = 0;
    static constexpr unsigned MODE_FLAT = 1;
    static constexpr unsigned MODE_SMOOTH = 2;
    static constexpr unsigned MODE_TEXTURE = 4;
    static constexpr unsigned MODE_COLOR = 8;
    static constexpr unsigned MODE_MATERIAL = 16;

    // Reads an OBJ file in two passes. Returns no model (nullptr) only when the file cannot be
    // represented: UTF-16 text, more elements than 32-bit counts hold, too little memory, a
    // read error, or a file that changed between the passes; each after a message.
    static GLMModel* _glmReadOBJ(const std::string& filename);
    // Counts the elements, creates the groups and reads the material library; false when the
    // model cannot hold the file.
    static bool _glmFirstPass(GLMModel* model, GLMTextReader& file);
    // Fills the arrays sized by the first pass; false when the file no longer matches them.
    static bool _glmSecondPass(GLMModel* model, GLMTextReader& file);
    // Reads the library, next to the model file, into the model's material table.
    static void _glmReadMTL(GLMModel* model, const std::string& name);
    static std::string _glmDirName(const std::string& path);
    static GLMGroup* _glmAddGroup(GLMModel* model, const std::string& name);
    static GLMGroup* _glmFindGroup(GLMModel* model, const std::string& name);
    static std::uint32_t _glmFindMaterial(GLMModel* model, const std::string& name);
    static void _glmDelete(GLMModel* model);

    static float _glmUnitize(GLMModel* model);
    static void _glmDimensions(GLMModel* model, float* dimensions);
    static void _glmScale(GLMModel* model, float scale);
    static void _glmReverseWinding(GLMModel* model);
    static void _glmFacetNormals(GLMModel* model);
    static void _glmVertexNormal(GLMModel* model, float angle);
    static void _glmLinearTexture(GLMModel* model);
    static void _glmSpheremapTexture(GLMModel* model);
    static bool _glmEqual(const float* u, const float* v, float epsilon);
    static void _glmWeld(GLMModel* model, float epsilon);
    static void _glmWriteOBJ(GLMModel* model, const std::string& filename, unsigned mode);
    static void _glmWriteMTL(GLMModel* model, const std::string& modelpath,
                             const std::string& mtllibname);

    // The message of the last file that ended the program (where exits throw, the caller may
    // want to report it); empty before any.
    static const std::string& fatalMessage();

    // Drawing needs OpenGL and lives with the window code (app/GLMLibDrawing.cpp).
    static void _glmDraw(GLMModel* model, unsigned mode);
    static unsigned _glmList(GLMModel* model, unsigned mode);
};

// A broken precondition of an operation (a programming error): prints
// "GLMLib::<operation>() -> assertion failed [<what>]." and aborts, in every build.
void glmRequire(bool condition, const char* operation, const char* what);
