// Reading scene files: every statement, definitions and their expansion, inclusion of files.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "glm/GLMLib.h"
#include "image/RGBApixmap.h"
#include "math/ScalarFunctions.h"
#include "objects/Cube.h"
#include "objects/DifferenceObject.h"
#include "objects/EllipticCone.h"
#include "objects/EllipticCylinder.h"
#include "objects/EllipticParaboloid.h"
#include "objects/FourLobes.h"
#include "objects/HyperbolicParaboloid.h"
#include "objects/IntersectionObject.h"
#include "objects/Mesh.h"
#include "objects/OneSheetHyperboloid.h"
#include "objects/PinchedSurfaceWithHoles.h"
#include "objects/PinchedSurfaceWithLobe.h"
#include "objects/Primitive.h"
#include "objects/Sphere.h"
#include "objects/SteinersRomanSurface.h"
#include "objects/TaperedCylinder.h"
#include "objects/ToothCube.h"
#include "objects/Torus.h"
#include "objects/TwoSheetHyperboloid.h"
#include "objects/UnionObject.h"
#include "scene/MeshCache.h"
#include "scene/ReaderLimits.h"
#include "scene/SceneReader.h"
#include "scene/ShadingLimits.h"
#include "util/DataFiles.h"
#include "util/InputFile.h"
#include "util/NumberText.h"
#include "util/ProgramExit.h"
#include "util/ShownText.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Files

// The files being read, outermost first; an INCLUDE of one of them would never end. Files are
// compared by device and inode, which sees through symbolic and hard links alike.
thread_local std::vector<FileIdentity> filesBeingRead;

struct ReadingFile {
    explicit ReadingFile(const FileIdentity& id) { filesBeingRead.push_back(id); }
    ~ReadingFile() { filesBeingRead.pop_back(); }
    ReadingFile(const ReadingFile&) = delete;
    ReadingFile& operator=(const ReadingFile&) = delete;
};

bool isBeingRead(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return false;
    for (const FileIdentity& id : filesBeingRead)
        if (id == FileIdentity{st.st_dev, st.st_ino}) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Meshes

// The last three characters of a mesh file name select its format, compared exactly; false
// when they are none of the eight spellings.
bool meshFileType(const std::string& name, MeshFileType& type) {
    if (name.size() < 3) return false;
    const std::string end = name.substr(name.size() - 3);
    if (end == "3vn" || end == "3VN")
        type = MESH_3VN;
    else if (end == "3dv" || end == "3DV")
        type = MESH_3DV;
    else if (end == "3dm" || end == "3DM")
        type = MESH_3DM;
    else if (end == "obj" || end == "OBJ")
        type = MESH_OBJ;
    else
        return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Statements

double clampTo(double x, double lo, double hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

class StatementReader;
// Reads an object statement's arguments and makes its object, or nothing (a statement that has
// said why).
using ObjectFactory = std::unique_ptr<Primitive> (*)(StatementReader& r, TokenKind kind);

class StatementReader {
public:
    explicit StatementReader(SceneReader& reader) : s(reader), scene(reader.scene) {}

    std::unique_ptr<GeometricObject> readObject(int csgDepth);

    // What object statements read their arguments with.
    double number() { return s.getDouble(); }
    // Beyond the int range an argument saturates.
    int integer() { return truncToInt(s.getDouble()); }
    bool flag() { return s.getDouble() != 0; }
    std::string token() { return s.readToken(); }
    // The parser's messages about the last token read: reading stops after it, the statement
    // is skipped or changed, a value was lowered.
    void stop(const std::string& brief, const std::string& text) {
        s.report(ProblemKind::Stop, brief, text);
    }
    void error(const std::string& brief, const std::string& text) {
        s.report(ProblemKind::Error, brief, text);
    }
    void warn(const std::string& brief, const std::string& text) {
        s.report(ProblemKind::Warning, brief, text);
    }
    SceneReader& reader() { return s; }
    // A mesh of the file at path, shown as name, its geometry shared with every other
    // statement of this read that shows the same file. A file that cannot be read makes an
    // empty mesh, and is a problem of the statement at the mark.
    std::unique_ptr<Primitive> mesh(const std::string& name, const std::string& path,
                                    MeshFileType type, bool triangulate, bool smooth,
                                    const SceneReader::TokenMark& at) {
        if (!s.meshCache) s.meshCache = std::make_shared<MeshCache>();
        std::string problem;
        std::shared_ptr<const MeshData> geometry;
        try {
            geometry = s.meshCache->load(path, shownFileName(name), type, triangulate, problem);
        } catch (const ProgramExitRequest& e) {
            // The OBJ library ends the program for some files; where that comes back here, the
            // listener hears of it as of the reader's own exits.
            s.tell(ProblemKind::Fatal, "the OBJ file ends the program", GLMLib::fatalMessage(), at,
                   e.status);
            throw;
        }
        if (!problem.empty())
            s.tell(ProblemKind::Error, "the mesh file can't be read", problem, at);
        else
            s.fileRead(path);
        auto m = std::make_unique<Mesh>(std::move(geometry), name);
        m->smoothShading = smooth;
        return m;
    }

private:
    SceneReader& s;
    Scene& scene;
    // The CSG nodes of this file open around the statement being read.
    int csgDepth = 0;

    Vector3D vector() {
        const double x = number(), y = number(), z = number();
        return {x, y, z};
    }
    Point3D point() {
        const double x = number(), y = number(), z = number();
        return {x, y, z};
    }
    ColorRGB colour() {
        const double r = number(), g = number(), b = number();
        return {r, g, b};
    }

    using TokenMark = SceneReader::TokenMark;
    std::unique_ptr<GeometricObject> finish(std::unique_ptr<Primitive> o, TokenMark& keyword,
                                            int keywordLine, int expansion);
    // The statements of the keyword just read, at the mark.
    std::unique_ptr<GeometricObject> readBoolean(TokenKind k, int depth);
    [[gnu::noinline]] std::unique_ptr<GeometricObject> makeObject(ObjectFactory make, TokenKind k);
    [[gnu::noinline]] bool readStatement(TokenKind k);
    bool addLight(const Light& l, const TokenMark& keyword);
    bool define();
    bool use(const SdlInput::UsePlace& usedAt);
    [[gnu::noinline]] bool include();
    enum class Inclusion { Read, Refused, Stop };
    [[gnu::noinline]] Inclusion mayInclude(const std::string& name, std::string& path);
    void imageTexture();
    // Reports that a budget of the whole read ran out (at the mark), which ends the reading
    // of every file; false.
    bool spend(const std::string& brief, const std::string& text, const TokenMark& at);
};

// Gives an object the reader's current state and where its statement came from (the keyword,
// its token line and the expansion it was read from, -1 for the file; the keyword's token moves
// to the object), and hands it out.
std::unique_ptr<GeometricObject> StatementReader::finish(std::unique_ptr<Primitive> o,
                                                         TokenMark& keyword, int keywordLine,
                                                         int expansion) {
    if (++s.budget->objects > readerObjectLimit) {
        spend("too many objects", "more than " + std::to_string(readerObjectLimit) + " objects",
              keyword);
        return nullptr;
    }
    o->material = s.currentMaterial;
    o->transformation = s.transformStack.matrix();
    o->inverseTransformation = s.transformStack.inverse();
    o->mbRotateAngle = s.mbRotateAngle;
    o->mbRotateAxis = s.mbRotateAxis;
    o->mbTranslate = s.mbTranslate;
    o->mbScale = s.mbScale;
    o->makeExtent();
    ObjectOrigin& origin = o->origin;
    origin.statement = std::move(keyword.token);
    origin.file = s.sourceFile;
    origin.line = keywordLine;
    if (expansion >= 0)
        origin.definition = scene.definitions.nameAt(s.input.originDefinition(expansion));
    s.clearMotionBlur();
    return o;
}

std::unique_ptr<GeometricObject> StatementReader::readBoolean(TokenKind k, int depth) {
    const TokenMark keyword = s.mark();
    if (s.csgBase + depth >= MAX_CSG_DEPTH) {
        stop("CSG objects nested too deeply",
             "CSG objects nested deeper than " + intToString(MAX_CSG_DEPTH) + " levels");
        return nullptr;
    }
    std::unique_ptr<BooleanObject> node;
    if (k == TokenKind::Union)
        node = std::make_unique<UnionObject>();
    else if (k == TokenKind::Intersection)
        node = std::make_unique<IntersectionObject>();
    else
        node = std::make_unique<DifferenceObject>();
    // An operand missing for want of input (not after a problem that stopped the reading)
    // prints nothing; the listener still hears of it.
    const int stopsBefore = s.stopCount();
    auto missing = [&] {
        if (s.stopCount() == stopsBefore && !s.budget->spent) {
            const char* name = k == TokenKind::Union
                                   ? "UNION"
                                   : (k == TokenKind::Intersection ? "INTERSECTION" : "DIFFERENCE");
            s.tell(ProblemKind::Stop, std::string("the file ends before the operands of ") + name,
                   "", keyword);
        }
        return nullptr;
    };
    std::unique_ptr<GeometricObject> left = readObject(depth + 1);
    if (!left) return missing();
    std::unique_ptr<GeometricObject> right = readObject(depth + 1);
    if (!right) return missing();
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
}

// ---------------------------------------------------------------------------------------------
// Object statements: each reads its arguments and makes its object, or nothing (a statement
// that has said why, or a shape still to come).

std::unique_ptr<Primitive> makeTaperedCylinder(StatementReader& r, TokenKind k) {
    auto c = std::make_unique<TaperedCylinder>();
    c->smallRadius = k == TokenKind::Cone ? 0.0 : (k == TokenKind::Cylinder ? 1.0 : r.number());
    c->stretchCapTexture = r.flag();
    return c;
}

// The built-in shapes are read from fixed relative paths, found beside the program when the
// working directory has no such file; messages name the fixed path.
std::unique_ptr<Primitive> makeBuiltInMesh(StatementReader& r, const char* file, MeshFileType type,
                                           bool triangulate, bool smooth) {
    return r.mesh(file, findDataFile(file), type, triangulate, smooth, r.reader().mark());
}

std::unique_ptr<Primitive> makeMesh(StatementReader& r, TokenKind) {
    const std::string name = r.token(); // any token: it is not tested as an identifier
    const SceneReader::TokenMark nameMark = r.reader().mark();
    // The program's own mesh files (data/meshes/...) are found as the built-in shapes are,
    // when neither the working directory nor the scene's has them.
    std::string path = r.reader().resolve(name);
    if (::access(path.c_str(), F_OK) != 0) path = findDataFile(name);
    const bool smooth = r.flag();
    MeshFileType type;
    if (!meshFileType(name, type)) {
        r.reader().report(ProblemKind::Error, "unknown mesh file type",
                          "unknown mesh file type [" + shownToken(name) + "]", nameMark);
        return nullptr;
    }
    r.reader().fileNamed(name, path);
    return r.mesh(name, path, type, true, smooth, nameMark);
}

std::unique_ptr<Primitive> makeTorus(StatementReader& r, TokenKind) {
    auto t = std::make_unique<Torus>();
    t->tubeRadius = r.number();
    t->ringRadius = r.number();
    return t;
}

template <class Surface>
std::unique_ptr<Primitive> makeAlgebraicSurface(StatementReader& r, TokenKind) {
    auto p = std::make_unique<Surface>();
    p->sizeA = r.number();
    p->sizeB = r.number();
    p->sizeC = r.number();
    return p;
}

const std::pair<TokenKind, ObjectFactory> objectStatements[] = {
    {TokenKind::Cube,
     [](StatementReader&, TokenKind) -> std::unique_ptr<Primitive> {
         return std::make_unique<Cube>();
     }},
    {TokenKind::Sphere,
     [](StatementReader&, TokenKind) -> std::unique_ptr<Primitive> {
         return std::make_unique<Sphere>();
     }},
    {TokenKind::Cone, makeTaperedCylinder},
    {TokenKind::Cylinder, makeTaperedCylinder},
    {TokenKind::TaperedCylinder, makeTaperedCylinder},
    {TokenKind::Buckyball,
     [](StatementReader& r, TokenKind) {
         return makeBuiltInMesh(r, "data/meshes/3vn/buckyball.3vn", MESH_3VN, false, false);
     }},
    {TokenKind::Diamond,
     [](StatementReader& r, TokenKind) {
         return makeBuiltInMesh(r, "data/meshes/3vn/diamond.3vn", MESH_3VN, false, false);
     }},
    {TokenKind::Dodecahedron,
     [](StatementReader& r, TokenKind) {
         return makeBuiltInMesh(r, "data/meshes/3vn/dodecahedron.3vn", MESH_3VN, false, false);
     }},
    {TokenKind::Icosahedron,
     [](StatementReader& r, TokenKind) {
         return makeBuiltInMesh(r, "data/meshes/3vn/icosahedron.3vn", MESH_3VN, false, false);
     }},
    {TokenKind::Octahedron,
     [](StatementReader& r, TokenKind) {
         return makeBuiltInMesh(r, "data/meshes/3vn/octahedron.3vn", MESH_3VN, false, false);
     }},
    {TokenKind::Tetrahedron,
     [](StatementReader& r, TokenKind) {
         return makeBuiltInMesh(r, "data/meshes/3vn/tetrahedron.3vn", MESH_3VN, false, false);
     }},
    {TokenKind::Pyramid,
     [](StatementReader& r, TokenKind) {
         return makeBuiltInMesh(r, "data/meshes/3dm/pyramid.3dm", MESH_3DM, true, false);
     }},
    {TokenKind::Teapot,
     [](StatementReader& r, TokenKind) {
         return makeBuiltInMesh(r, "data/meshes/obj/teapot.obj", MESH_OBJ, true, true);
     }},
    {TokenKind::Mesh, makeMesh},
    {TokenKind::Torus, makeTorus},
    {TokenKind::OneSheetHyperboloid, makeAlgebraicSurface<OneSheetHyperboloid>},
    {TokenKind::TwoSheetHyperboloid, makeAlgebraicSurface<TwoSheetHyperboloid>},
    {TokenKind::EllipticCylinder, makeAlgebraicSurface<EllipticCylinder>},
    {TokenKind::EllipticCone, makeAlgebraicSurface<EllipticCone>},
    {TokenKind::EllipticParaboloid, makeAlgebraicSurface<EllipticParaboloid>},
    {TokenKind::HyperbolicParaboloid, makeAlgebraicSurface<HyperbolicParaboloid>},
    {TokenKind::PinchedSurfaceWithHoles, makeAlgebraicSurface<PinchedSurfaceWithHoles>},
    {TokenKind::PinchedSurfaceWithLobe, makeAlgebraicSurface<PinchedSurfaceWithLobe>},
    {TokenKind::FourLobes, makeAlgebraicSurface<FourLobes>},
    {TokenKind::SteinersRomanSurface, makeAlgebraicSurface<SteinersRomanSurface>},
    {TokenKind::ToothCube, makeAlgebraicSurface<ToothCube>},
};

// The factory of an object keyword, or none.
ObjectFactory factoryOf(TokenKind k) {
    static const auto byKind = [] {
        std::array<ObjectFactory, std::size_t(TokenKind::EndOfInput) + 1> t{};
        for (const auto& [kind, make] : objectStatements) t[std::size_t(kind)] = make;
        return t;
    }();
    const auto i = std::size_t(k);
    return i < byKind.size() ? byKind[i] : nullptr;
}

// Every level of CSG nesting and of INCLUDE puts this on the stack again (ReaderLimits.h): the
// work of single statements is done in calls that return before the next level begins.
std::unique_ptr<GeometricObject> StatementReader::readObject(int depth) {
    // Statements come before the object or the operands of this call, so they are read at
    // this depth.
    csgDepth = depth;
    for (;;) {
        if (s.budget->spent) return nullptr;
        const TokenKind k = SceneReader::classifyToken(s.nextToken());
        if (k == TokenKind::EndOfInput) return nullptr;
        if (k == TokenKind::Union || k == TokenKind::Intersection || k == TokenKind::Difference)
            return readBoolean(k, depth);
        if (const ObjectFactory make = factoryOf(k)) {
            if (std::unique_ptr<GeometricObject> o = makeObject(make, k)) return o;
            continue; // a statement that made no object
        }
        if (k == TokenKind::Include) {
            if (!include()) return nullptr;
            continue;
        }
        if (!readStatement(k)) return nullptr;
    }
}

std::unique_ptr<GeometricObject> StatementReader::makeObject(ObjectFactory make, TokenKind k) {
    // Taken at the keyword: the arguments may run onto further lines.
    TokenMark keyword = s.mark();
    const int line = s.tokenLine;
    const int expansion = s.input.currentOrigin();
    std::unique_ptr<Primitive> o = make(*this, k);
    return o ? finish(std::move(o), keyword, line, expansion) : nullptr;
}

// Carries out one statement that makes no object; false, after its message, when reading must
// stop.
bool StatementReader::readStatement(TokenKind k) {
    // The keyword is the last token read until the statement reads its arguments; those that
    // need it later keep a copy.
    Material& m = s.currentMaterial;
    switch (k) {
    case TokenKind::Light: {
        const TokenMark keyword = s.mark();
        Light l;
        l.position = point();
        l.colour = colour();
        return addLight(l, keyword);
    }
    case TokenKind::SpotLight: {
        const TokenMark keyword = s.mark();
        Light l;
        l.position = point();
        l.colour = colour();
        l.isSpot = true;
        l.spotDirection = vector();
        l.spotCutoff = number();
        l.spotExponent = number();
        return addLight(l, keyword);
    }

    case TokenKind::IdentityAffine:
        s.transformStack.setIdentity();
        return true;
    case TokenKind::Rotate: {
        const double angle = number();
        s.transformStack.rotate(angle, vector());
        return true;
    }
    case TokenKind::Translate:
        s.transformStack.translate(vector());
        return true;
    case TokenKind::Scale: {
        const Vector3D f = vector();
        s.transformStack.scale(f.x, f.y, f.z);
        return true;
    }
    case TokenKind::Transform: {
        const Vector3D u = vector(), v = vector(), w = vector();
        s.transformStack.transform(u, v, w);
        return true;
    }
    case TokenKind::Push:
        if (s.pushBase + int(s.transformStack.size()) - 1 >= MAX_PUSH_DEPTH) {
            stop("PUSH nested too deeply",
                 "PUSH nested deeper than " + intToString(MAX_PUSH_DEPTH) + " levels");
            return false;
        }
        s.transformStack.push();
        return true;
    case TokenKind::Pop:
        // The bottom node is never removed, so later statements always find a top node; a POP
        // too many returns it to the identity.
        if (s.transformStack.size() > 1) {
            s.transformStack.pop();
        } else {
            error("POP without PUSH", "POP without PUSH");
            s.transformStack.setIdentity();
        }
        return true;

    case TokenKind::MbClear:
        s.clearMotionBlur();
        return true;
    case TokenKind::MbRotate:
        s.mbRotateAngle = number();
        s.mbRotateAxis = vector();
        return true;
    case TokenKind::MbTranslate:
        s.mbTranslate = vector();
        return true;
    case TokenKind::MbScale: {
        const Vector3D f = vector();
        s.mbScale = isDegenerateScale(f.x, f.y, f.z) ? Vector3D(1, 1, 1) : f;
        return true;
    }
    case TokenKind::MbEnable:
        m.motionBlurEnabled = true;
        return true;
    case TokenKind::MotionBlur: {
        // Moments of the shutter interval are divided by its length.
        const double shutter = number();
        const TokenMark shutterMark = s.mark();
        const int samples = integer();
        if (!(shutter > 0)) {
            s.report(ProblemKind::Error, "shutter time must be positive",
                     "shutter time must be positive [" + doubleToString(shutter) + "]",
                     shutterMark);
            return true;
        }
        scene.motionBlur = true;
        scene.shutterTime = shutter;
        scene.motionBlurSamples = samples < 2 ? 2 : samples;
        // Every block is traced once per sample: a count beyond the bound would never end.
        if (samples > MAX_MOTION_BLUR_SAMPLES) {
            warn("motion-blur samples lowered to " + intToString(MAX_MOTION_BLUR_SAMPLES),
                 "motion-blur samples lowered to " + intToString(MAX_MOTION_BLUR_SAMPLES) + " [" +
                     intToString(samples) + "]");
            scene.motionBlurSamples = MAX_MOTION_BLUR_SAMPLES;
        }
        return true;
    }

    case TokenKind::DefaultMaterials:
        m.setToDefaults();
        return true;
    case TokenKind::SurfaceRoughness:
        m.surfaceRoughness = number();
        return true;
    case TokenKind::Emissive:
        m.emissive = colour();
        return true;
    case TokenKind::Ambient:
        m.ambient = colour();
        return true;
    case TokenKind::Diffuse:
        m.diffuse = colour();
        return true;
    case TokenKind::Specular:
        m.specular = colour();
        return true;
    case TokenKind::SpecularExponent:
        m.specularExponent = clampTo(number(), 0, 128);
        return true;
    case TokenKind::LightBackFaces:
        m.lightBackFaces = flag();
        return true;
    case TokenKind::SpeedOfLight:
        m.speedOfLight = number();
        return true;
    case TokenKind::Transparency:
        m.transparency = number();
        return true;
    case TokenKind::Reflectivity:
        m.reflectivity = number();
        return true;
    case TokenKind::GlossStrength:
        m.glossStrength = number();
        return true;
    case TokenKind::TranslucencyStrength:
        m.translucencyStrength = number();
        return true;
    case TokenKind::Priority:
        m.priority = integer();
        return true;
    case TokenKind::RetainAmbientColor:
        m.retainAmbientColor = flag();
        return true;
    case TokenKind::RetainDiffuseColor:
        m.retainDiffuseColor = flag();
        return true;
    case TokenKind::RetainSpecularReflection:
        m.retainSpecularReflection = flag();
        return true;
    case TokenKind::DisableRefraction:
        m.disableRefraction = flag();
        return true;

    case TokenKind::SolidTexture: {
        const int type = integer();
        int n = 0;
        switch (type) {
        case 1:
        case 2:
        case 3:
            n = 3;
            break;
        case 4:
            n = 2;
            break;
        case 5:
        case 6:
            n = 4;
            break;
        case 7:
            n = 11;
            break;
        case 8:
            n = 5;
            break;
        case 9:
            n = 1;
            break;
        default:
            m.solidTextureType = 0;
            return true;
        }
        m.solidTextureType = type;
        for (int i = 0; i < n; ++i) m.solidTextureParams[i] = number();
        return true;
    }
    case TokenKind::ImageTexture:
        imageTexture();
        return true;
    case TokenKind::ProceduralTexture: {
        const int type = integer();
        m.textureModulates = flag();
        const int n = type == 1 ? 2 : (type == 2 ? 6 : 0);
        m.proceduralTextureType = n > 0 ? type : 0;
        for (int i = 0; i < n; ++i) m.proceduralTextureParams[i] = number();
        return true;
    }
    case TokenKind::FlatTextureOffset:
        m.textureOffsetU = number();
        m.textureOffsetV = number();
        return true;

    case TokenKind::EyePoint:
        scene.eyePoint = point();
        scene.eyePointSet = true;
        return true;
    case TokenKind::ViewPoint:
        scene.viewPoint = point();
        scene.viewPointSet = true;
        return true;
    case TokenKind::ViewAngle:
        scene.viewAngle = number();
        scene.viewAngleSet = true;
        return true;
    case TokenKind::UpDirection:
        scene.upDirection = vector();
        scene.upDirectionSet = true;
        return true;
    case TokenKind::Background:
        scene.background = colour();
        return true;
    case TokenKind::GlobalAmbient:
        scene.globalAmbient = colour();
        return true;
    case TokenKind::LightAttenuation:
        scene.lightAttenuation.constant = number();
        scene.lightAttenuation.linear = number();
        scene.lightAttenuation.quadratic = number();
        return true;
    case TokenKind::AtmosphericAttenuation:
        scene.atmosphere.nearDistance = number();
        scene.atmosphere.nearScale = clampTo(number(), 0, 1);
        scene.atmosphere.farDistance = number();
        scene.atmosphere.farScale = clampTo(number(), 0, 1);
        scene.atmosphere.colour = colour();
        return true;
    case TokenKind::Fog:
        scene.fog.start = number();
        scene.fog.end = number();
        scene.fog.colour = colour();
        return true;
    case TokenKind::ShadowFeelerEpsilon:
        scene.shadowFeelerEpsilon = number();
        return true;
    case TokenKind::ReflectivityEpsilon:
        scene.reflectivityEpsilon = number();
        return true;
    case TokenKind::TransparencyEpsilon:
        scene.transparencyEpsilon = number();
        return true;
    case TokenKind::MeshEpsilon:
        scene.meshEpsilon = number();
        return true;
    case TokenKind::AdaptedShadowComputation:
        scene.adaptedShadows = flag();
        return true;
    case TokenKind::MinReflectivity:
        scene.minReflectivity = number();
        return true;
    case TokenKind::MinTransparency:
        scene.minTransparency = number();
        return true;
    case TokenKind::MaxRecursionDepth: {
        // Deeper ray trees would overflow the stack; the shader follows no more levels.
        const int depth = integer();
        scene.maxRecursionDepth = depth;
        if (depth > MAX_SAFE_RECURSION_DEPTH) {
            warn("recursion depth lowered to " + intToString(MAX_SAFE_RECURSION_DEPTH),
                 "recursion depth lowered to " + intToString(MAX_SAFE_RECURSION_DEPTH) + " [" +
                     intToString(depth) + "]");
            scene.maxRecursionDepth = MAX_SAFE_RECURSION_DEPTH;
        }
        return true;
    }
    case TokenKind::ShowExtents:
        scene.showExtents = flag();
        return true;

    case TokenKind::Def:
        return define();
    case TokenKind::Use:
        return use({s.mark().file, s.mark().line, s.mark().column});
    default:
        s.report(ProblemKind::Stop, "unknown keyword",
                 "unknown keyword [" + shownToken(s.mark().token) + "]", s.mark());
        return false;
    }
}

bool StatementReader::addLight(const Light& l, const TokenMark& keyword) {
    if (++s.budget->lights > MAX_LIGHTS)
        return spend("too many lights", "more than " + std::to_string(MAX_LIGHTS) + " lights",
                     keyword);
    scene.addLight(l);
    return true;
}

bool StatementReader::spend(const std::string& brief, const std::string& text,
                            const TokenMark& at) {
    s.budget->spent = true; // before the report, which tells the listener so
    s.report(ProblemKind::Stop, brief, text, at);
    return false;
}

bool StatementReader::define() {
    const std::string name = s.readToken();
    if (SceneReader::classifyToken(name) != TokenKind::Identifier) {
        stop("identifier expected", "identifier expected");
        return false;
    }
    if (scene.definitions.contains(name)) {
        stop("name defined before", shownToken(name) + " redefined");
        return false;
    }
    if (s.nextToken() != "{") {
        stop("{ expected", "{ expected");
        return false;
    }
    // Kept as written, comments and line breaks included, so that its tokens keep their
    // places in the file; the tokens are those of the text up to the first "}", and reading
    // them counts no lines (SceneReaderTokens.cpp).
    SdlInput& in = s.input;
    in.startCapture();
    for (;;) {
        const std::string_view t = s.nextToken();
        if (t == "}") break;
        if (t == " " || t.empty()) {
            in.stopCapture();
            stop("the file ends inside a definition's body", "end of file detected");
            return false;
        }
    }
    CapturedText body = in.stopCapture();
    body.text.pop_back(); // the "}"
    if (!body.segments.empty() && body.segments.back().offset == body.text.size())
        body.segments.pop_back();
    scene.definitions.add(name, std::move(body.text), std::move(body.segments));
    return true;
}

// The body goes in front of the unread input without copying it. A definition may lead to
// itself again only through a loop that never ends, so that is refused as soon as it happens;
// the limits catch what grows without such a loop (an ever deeper chain of definitions, or
// far too much text).
bool StatementReader::use(const SdlInput::UsePlace& usedAt) {
    const std::string_view name = s.nextToken();
    if (SceneReader::classifyToken(name) != TokenKind::Identifier) {
        stop("identifier expected", "identifier expected");
        return false;
    }
    const int definition = scene.definitions.findIndex(name);
    if (definition < 0) {
        stop("not defined", shownToken(name) + " not defined");
        return false;
    }
    SdlInput& in = s.input;
    const int from = in.currentOrigin(); // the expansion the name was read from
    int depth = 0;
    for (int o = from; o >= 0; o = in.originParent(o), ++depth) {
        if (in.originDefinition(o) == definition) {
            stop("definition uses itself", "definition [" + shownToken(name) + "] uses itself");
            return false;
        }
    }
    if (depth >= MAX_EXPANSION_DEPTH) {
        stop("definition expands too deeply",
             "definition [" + shownToken(name) + "] expands too deeply");
        return false;
    }
    const std::string& body = scene.definitions.bodyAt(definition);
    ReadBudget& budget = *s.budget;
    if (budget.expansions >= MAX_EXPANSIONS ||
        budget.expandedSize + body.size() + 1 > MAX_EXPANDED_SIZE)
        return spend("definition expands too often",
                     "definition [" + shownToken(name) + "] expands too often", s.mark());
    ++budget.expansions;
    budget.expandedSize += body.size() + 1;
    const int origin = in.addOrigin(definition, from, usedAt);
    // The first stretch is read first. The definitions keep them in place while the input
    // reads them: they are cleared only with the scene, before the input is set again.
    const auto& stretches = scene.definitions.expansionAt(definition);
    for (std::size_t k = stretches.size(); k-- > 0;)
        in.prependInPlace(stretches[k].text, origin, stretches[k].start);
    return true;
}

// Whether the file named by an INCLUDE may be read, and where it is; the messages where not.
// Apart from include(), whose frame stays on the stack while the file is read.
StatementReader::Inclusion StatementReader::mayInclude(const std::string& name, std::string& path) {
    if (SceneReader::classifyToken(name) != TokenKind::Identifier) {
        const std::string message = "Scene::getGeometricObject() -> filename expected at line #" +
                                    std::to_string(s.tokenLine) + ".";
        std::cout << message << std::endl;
        s.tell(ProblemKind::Fatal, "filename expected", message, s.mark(), 0);
        exitProgram(0);
    }
    // Every INCLUDE counts, also one refused below: each may print a message.
    if (++s.budget->includes > MAX_INCLUDES) {
        spend("too many INCLUDE statements",
              "more than " + std::to_string(MAX_INCLUDES) + " INCLUDE statements [" +
                  shownFileName(name) + "]",
              s.mark());
        return Inclusion::Stop;
    }
    path = s.resolve(name);
    if (isBeingRead(path)) {
        error("circular inclusion", "circular inclusion of file [" + shownFileName(name) + "]");
        return Inclusion::Refused;
    }
    if (int(filesBeingRead.size()) >= MAX_INCLUDE_DEPTH) {
        error("files included too deeply", "files included deeper than " +
                                               intToString(MAX_INCLUDE_DEPTH) + " levels [" +
                                               shownFileName(name) + "]");
        return Inclusion::Refused;
    }
    return Inclusion::Read;
}

// The included file is read into a scene of its own, from the defaults; what it makes is
// handed over, its settings are dropped. Its nesting and budget continue the includer's.
bool StatementReader::include() {
    const std::string name = s.readToken();
    std::string path;
    switch (mayInclude(name, path)) {
    case Inclusion::Refused:
        return true;
    case Inclusion::Stop:
        return false;
    case Inclusion::Read:
        break;
    }
    s.fileNamed(name, path);
    // On the heap, so that each level of INCLUDE takes little stack.
    auto included = std::make_unique<Scene>();
    auto sub = std::make_unique<SceneReader>(*included);
    sub->meshCache = s.meshCache ? s.meshCache : (s.meshCache = std::make_shared<MeshCache>());
    sub->readIncludedFile(path, name, s, csgDepth);
    if (!included->isLoaded()) return !s.budget->spent;
    const DefinitionTable& theirs = included->definitions;
    for (int i = 0; i < theirs.size(); ++i) scene.definitions.addCopy(theirs, i);
    for (const Light& l : included->lights) scene.addLight(l);
    for (auto& o : included->objects) scene.addObject(std::move(o));
    included->objects.clear();
    return !s.budget->spent;
}

void StatementReader::imageTexture() {
    const std::string name = s.readToken();
    if (SceneReader::classifyToken(name) != TokenKind::Identifier) {
        const std::string message = "Scene::getGeometricObject() -> filename expected at line #" +
                                    std::to_string(s.tokenLine) + ".";
        std::cout << message << std::endl;
        s.tell(ProblemKind::Fatal, "filename expected", message, s.mark(), 0);
        exitProgram(0);
    }
    const TokenMark nameMark = s.mark();
    const std::string path = s.resolve(name);
    s.fileNamed(name, path);
    auto image = std::make_shared<RGBApixmap>();
    std::string problem;
    if (!image->loadFromBMPFile(path, name, &problem)) { // the pixmap has said why
        s.tell(ProblemKind::Fatal, "image can't be loaded", problem, nameMark, 0);
        exitProgram(0);
    }
    s.fileRead(path);
    Material& m = s.currentMaterial;
    m.hasImageTexture = true;
    m.image = std::move(image);
    m.textureModulates = flag();
    m.textureScaleU = number();
    m.textureScaleV = number();
}

} // namespace

SceneReader::SceneReader(Scene& sc) : scene(sc) {}

void SceneReader::clearMotionBlur() {
    mbRotateAngle = 0;
    mbRotateAxis = Vector3D(0, 1, 0);
    mbTranslate = Vector3D(0, 0, 0);
    mbScale = Vector3D(1, 1, 1);
    currentMaterial.motionBlurEnabled = false;
}

void SceneReader::readFromFile(const std::string& name) {
    try {
        readFile(name, name);
    } catch (const std::bad_alloc&) {
        outOfMemory(name);
    }
}

void SceneReader::readIncludedFile(const std::string& path, const std::string& shownName,
                                   const SceneReader& includer, int csgDepth) {
    listener = includer.listener;
    includedBy = &includer;
    budget = includer.budget;
    csgBase = includer.csgBase + csgDepth;
    pushBase = includer.pushBase + int(includer.transformStack.size()) - 1;
    readFile(path, shownName);
}

// The file's text within the budget, or false after the messages; apart from readFile, whose
// frame stays on the stack while the files it includes are read.
bool SceneReader::readText(const std::string& path, const std::string& shown, std::string& text,
                           FileIdentity& id) {
    std::string failure;
    switch (readWholeFile(path, MAX_FILE_SIZE, text, id)) {
    case WholeFile::Done:
        break;
    case WholeFile::CannotOpen:
        failure = "Scene::readFromFile() -> can't find or open file [" + shown + "].";
        break;
    case WholeFile::NotRegular:
        failure = "Scene::readFromFile() -> not a regular file [" + shown + "].";
        break;
    case WholeFile::TooLarge:
        failure = "Scene::readFromFile() -> file larger than " +
                  std::to_string(MAX_FILE_SIZE >> 20) + " MB [" + shown + "].";
        break;
    }
    if (!failure.empty()) {
        std::cout << failure << std::endl;
        // An INCLUDE that reads nothing is the includer's problem, at its file name.
        if (includedBy) {
            includedBy->tell(ProblemKind::Error, "the included file can't be read", failure,
                             includedBy->mark());
        } else {
            TokenMark whole;
            whole.file = fileName.get();
            tell(ProblemKind::Stop, "the scene file can't be read", failure, whole);
        }
        return false;
    }
    // An included file may find the budget spent, which stops every file, as the includer's
    // problem. (The outermost file is only limited by its own size.)
    const std::size_t textLimit = readerSceneTextLimit;
    if (includedBy && budget->sceneText + text.size() > textLimit) {
        const std::string message = "Scene::getGeometricObject() -> more than " +
                                    std::to_string(textLimit) + " bytes of scene files [" + shown +
                                    "] at line #" + std::to_string(includedBy->tokenLine) + ".";
        std::cout << message << std::endl;
        budget->spent = true;
        includedBy->tell(ProblemKind::Stop, "too much scene text", message, includedBy->mark());
        return false;
    }
    budget->sceneText += text.size();
    fileRead(path);
    return true;
}

void SceneReader::readFile(const std::string& path, const std::string& shownName) {
    scene.setDefaults();
    currentMaterial.setToDefaults();
    clearMotionBlur();
    fileName = std::make_shared<const std::string>(path);
    const std::string shown = shownFileName(shownName);
    const bool outermost = !includedBy;
    if (outermost) *budget = ReadBudget();

    std::string text;
    FileIdentity id;
    if (!readText(path, shown, text, id)) return;
    if (outermost) meshCache = std::make_shared<MeshCache>();
    const ReadingFile reading(id);

    std::cout << "Loading SDL-file [" << shown << "]..." << std::endl;
    sourceFile = std::make_shared<const std::string>(shownName);
    scene.clearLightsAndObjects();
    scene.definitions.clear();
    transformStack = MatrixStack();
    setInput(std::move(text));

    int count = 0;
    while (std::unique_ptr<GeometricObject> o = getGeometricObject()) {
        scene.addObject(std::move(o));
        ++count;
    }
    std::cout << "  -> " << count << " geometric objects loaded for [" << shown << "]."
              << std::endl;

    input.clear();
    transformStack.release();
    if (outermost) meshCache.reset(); // the meshes keep what they show
    scene.loaded = true;
}

void SceneReader::outOfMemory(const std::string& name) {
    // The objects hold nearly all the memory: they go first, so that the message can be made.
    scene.clearLightsAndObjects();
    meshCache.reset();
    transformStack.release();
    const std::string message = "Scene::readFromFile() -> not enough memory to read the scene [" +
                                shownFileName(name) + "].";
    std::cout << message << std::endl;
    budget->spent = true;
    budget->outOfMemory = true;
    tell(ProblemKind::Stop, "not enough memory to read the scene", message, lastMark);
    // The token's place may live in the input or the definitions until it was told.
    input.clear();
    lastMark = TokenMark();
    scene.definitions.clear();
    scene.loaded = false;
}

std::string SceneReader::resolve(const std::string& name) const {
    if (name.empty() || name[0] == '/' || ::access(name.c_str(), F_OK) == 0) return name;
    const std::string* writer = lastMark.file;
    if (!writer) return name;
    const std::size_t slash = writer->rfind('/');
    if (slash == std::string::npos) return name; // written in the working directory
    const std::string beside = writer->substr(0, slash + 1) + name;
    return ::access(beside.c_str(), F_OK) == 0 ? beside : name;
}

void SceneReader::fileNamed(const std::string& name, const std::string& path) const {
    if (listener) listener->fileNamed(name, path);
}

void SceneReader::fileRead(const std::string& path) const {
    if (listener) listener->fileRead(path);
}

SourcePosition SceneReader::positionOf(const TokenMark& m) const {
    return {m.file ? *m.file : std::string(), m.line, m.column};
}

void SceneReader::report(ProblemKind kind, const std::string& brief, const std::string& text) {
    report(kind, brief, text, lastMark);
}

void SceneReader::report(ProblemKind kind, const std::string& brief, const std::string& text,
                         const TokenMark& at) {
    const std::string message =
        "Scene::getGeometricObject() -> " + text + " at line #" + std::to_string(tokenLine) + ".";
    std::cout << message << std::endl;
    tell(kind, brief, message, at);
}

void SceneReader::tell(ProblemKind kind, const std::string& brief, const std::string& message,
                       const TokenMark& at, int exitStatus) const {
    if (kind == ProblemKind::Stop) ++stopsTold;
    if (!listener) return;
    ReadProblem p;
    p.kind = kind;
    p.message = message;
    p.brief = brief;
    p.token = at.token;
    p.where = positionOf(at);
    p.exitStatus = exitStatus;
    p.stopsEveryFile = kind == ProblemKind::Stop && budget->spent;
    // The origins are those of this reader's input, alive while it reads.
    for (int o = at.origin; o >= 0 && o < input.expansionCount(); o = input.originParent(o)) {
        const SdlInput::UsePlace& use = input.originUse(o);
        p.expansions.push_back({scene.definitions.nameAt(input.originDefinition(o)),
                                {use.file ? *use.file : std::string(), use.line, use.column}});
    }
    listener->problem(p);
}

std::unique_ptr<GeometricObject> SceneReader::getGeometricObject() {
    // Statements after a finished read, or read through setInput alone, still need a top node.
    if (transformStack.empty()) transformStack = MatrixStack();
    return StatementReader(*this).readObject(0);
}
