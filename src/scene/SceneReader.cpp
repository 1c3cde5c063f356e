// Reading scene files: every statement, definitions and their expansion, inclusion of files.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "image/RGBApixmap.h"
#include "math/ScalarFunctions.h"
#include "objects/Cube.h"
#include "objects/DifferenceObject.h"
#include "objects/IntersectionObject.h"
#include "objects/Primitive.h"
#include "objects/Sphere.h"
#include "objects/TaperedCylinder.h"
#include "objects/UnionObject.h"
#include "scene/ReaderLimits.h"
#include "scene/SceneReader.h"
#include "scene/ShadingLimits.h"
#include "util/InputFile.h"
#include "util/NumberText.h"
#include "util/ProgramExit.h"

namespace {

// Limits that keep hostile files from exhausting the stack or memory; ordinary scenes stay far
// below them.
//
// Tracing a CSG tree puts two 50-record hit lists (about 9 KB) on the stack per level, so 200
// levels cost under 2 MB of the 8 MB main stack, sanitizer builds included.
constexpr int MAX_CSG_DEPTH = 200;
// Nested INCLUDE statements, each a scene being read on the stack.
constexpr int MAX_INCLUDE_DEPTH = 64;
// Definitions whose expansion leads to another definition's expansion, and so on.
constexpr int MAX_EXPANSION_DEPTH = 1000;
// USE statements carried out and text they placed in front of the input, per file read.
constexpr int MAX_EXPANSIONS = 1000000;
constexpr std::size_t MAX_EXPANDED_SIZE = std::size_t(256) << 20;
// A scene file is read into memory as a whole.
constexpr std::size_t MAX_FILE_SIZE = std::size_t(256) << 20;

// ---------------------------------------------------------------------------------------------
// Files

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

// The files being read, outermost first; an INCLUDE of one of them would never end. Files are
// compared by device and inode, which sees through symbolic and hard links alike.
thread_local std::vector<FileId> filesBeingRead;

// Objects made since the outermost file began to be read: definitions can multiply a short
// file into more objects than memory holds.
thread_local long objectsMade = 0;

struct ReadingFile {
    explicit ReadingFile(const FileId& id) { filesBeingRead.push_back(id); }
    ~ReadingFile() { filesBeingRead.pop_back(); }
    ReadingFile(const ReadingFile&) = delete;
    ReadingFile& operator=(const ReadingFile&) = delete;
};

bool isBeingRead(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return false;
    for (const FileId& id : filesBeingRead)
        if (id == FileId{st.st_dev, st.st_ino}) return true;
    return false;
}

enum class FileRead { Done, CannotOpen, NotRegular, TooLarge };

// Reads a regular file of at most MAX_FILE_SIZE bytes; InputFile refuses FIFOs and devices
// without waiting for them.
FileRead readWholeFile(const std::string& name, std::string& text, FileId& id) {
    const InputFile file(name);
    if (file.status() == InputFile::Status::CannotOpen) return FileRead::CannotOpen;
    if (file.status() == InputFile::Status::NotRegular) return FileRead::NotRegular;
    if (file.size() > MAX_FILE_SIZE) return FileRead::TooLarge;
    id = {file.device(), file.inode()};
    const int fd = file.descriptor();

    text.clear();
    text.reserve(std::size_t(file.size()));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileRead::CannotOpen;
        }
        if (text.size() + std::size_t(n) > MAX_FILE_SIZE) return FileRead::TooLarge; // grew
        text.append(buffer, std::size_t(n));
    }
    return FileRead::Done;
}

// ---------------------------------------------------------------------------------------------
// Objects whose classes come later: the torus, the algebraic surfaces and the meshes.
//
// Their statements are read in full (arguments included) so that files using them load; until
// the classes exist, makeLaterObject makes nothing and the reader goes on with the next
// statement without a message. Filling in makeLaterObject is all that is left to do.

struct LaterObject {
    TokenKind kind = TokenKind::Unused;
    std::string fileName; // meshes: the file to read
    int fileType = 0;     // meshes: 0 3VN, 1 3DV, 2 3DM, 3 OBJ (the order of MeshFileType)
    bool triangulate = false;
    bool smoothShading = false;
    double a = 0, b = 0, c = 0; // torus: tube and ring radius; surfaces: the three sizes
};

std::unique_ptr<Primitive> makeLaterObject(const LaterObject&) {
    return nullptr;
}

// The last three characters of a mesh file name select its format, compared exactly; -1 when
// they are none of the eight spellings.
int meshFileType(const std::string& name) {
    if (name.size() < 3) return -1;
    const std::string end = name.substr(name.size() - 3);
    if (end == "3vn" || end == "3VN") return 0;
    if (end == "3dv" || end == "3DV") return 1;
    if (end == "3dm" || end == "3DM") return 2;
    if (end == "obj" || end == "OBJ") return 3;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Statements

double clampTo(double x, double lo, double hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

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
    void report(const std::string& text) const {
        std::cout << "Scene::getGeometricObject() -> " << text << " at line #" << s.tokenLine << "."
                  << std::endl;
    }

private:
    SceneReader& s;
    Scene& scene;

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

    std::unique_ptr<GeometricObject> finish(std::unique_ptr<Primitive> o);
    std::unique_ptr<GeometricObject> readBoolean(TokenKind k, int csgDepth);
    bool readStatement(TokenKind k);
    bool define();
    bool use();
    void include();
    void imageTexture();
};

// Gives an object the reader's current state and hands it out.
std::unique_ptr<GeometricObject> StatementReader::finish(std::unique_ptr<Primitive> o) {
    if (++objectsMade > readerObjectLimit) {
        report("more than " + std::to_string(readerObjectLimit) + " objects");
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
    s.clearMotionBlur();
    return o;
}

std::unique_ptr<GeometricObject> StatementReader::readBoolean(TokenKind k, int csgDepth) {
    if (csgDepth >= MAX_CSG_DEPTH) {
        report("CSG objects nested deeper than " + intToString(MAX_CSG_DEPTH) + " levels");
        return nullptr;
    }
    std::unique_ptr<BooleanObject> node;
    if (k == TokenKind::Union)
        node = std::make_unique<UnionObject>();
    else if (k == TokenKind::Intersection)
        node = std::make_unique<IntersectionObject>();
    else
        node = std::make_unique<DifferenceObject>();
    std::unique_ptr<GeometricObject> left = readObject(csgDepth + 1);
    if (!left) return nullptr;
    std::unique_ptr<GeometricObject> right = readObject(csgDepth + 1);
    if (!right) return nullptr;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
}

// ---------------------------------------------------------------------------------------------
// Object statements: each reads its arguments and makes its object, or nothing (a statement
// that has said why, or a shape still to come).

using ObjectFactory = std::unique_ptr<Primitive> (*)(StatementReader& r, TokenKind kind);

std::unique_ptr<Primitive> makeTaperedCylinder(StatementReader& r, TokenKind k) {
    auto c = std::make_unique<TaperedCylinder>();
    c->smallRadius = k == TokenKind::Cone ? 0.0 : (k == TokenKind::Cylinder ? 1.0 : r.number());
    c->stretchCapTexture = r.flag();
    return c;
}

template <int Type>
std::unique_ptr<Primitive> makeBuiltInMesh(const char* file, bool triangulate, bool smooth) {
    LaterObject later;
    later.fileName = file;
    later.fileType = Type;
    later.triangulate = triangulate;
    later.smoothShading = smooth;
    return makeLaterObject(later);
}

std::unique_ptr<Primitive> makeMesh(StatementReader& r, TokenKind k) {
    const std::string name = r.token(); // any token: it is not tested as an identifier
    const bool smooth = r.flag();
    const int type = meshFileType(name);
    if (type < 0) {
        r.report("unknown mesh file type [" + name + "]");
        return nullptr;
    }
    LaterObject later;
    later.kind = k;
    later.fileName = name;
    later.fileType = type;
    later.triangulate = true;
    later.smoothShading = smooth;
    return makeLaterObject(later);
}

std::unique_ptr<Primitive> makeTorus(StatementReader& r, TokenKind k) {
    LaterObject later;
    later.kind = k;
    later.a = r.number();
    later.b = r.number();
    return makeLaterObject(later);
}

std::unique_ptr<Primitive> makeAlgebraicSurface(StatementReader& r, TokenKind k) {
    LaterObject later;
    later.kind = k;
    later.a = r.number();
    later.b = r.number();
    later.c = r.number();
    return makeLaterObject(later);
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
     [](StatementReader&, TokenKind) {
         return makeBuiltInMesh<0>("data/meshes/3vn/buckyball.3vn", false, false);
     }},
    {TokenKind::Diamond,
     [](StatementReader&, TokenKind) {
         return makeBuiltInMesh<0>("data/meshes/3vn/diamond.3vn", false, false);
     }},
    {TokenKind::Dodecahedron,
     [](StatementReader&, TokenKind) {
         return makeBuiltInMesh<0>("data/meshes/3vn/dodecahedron.3vn", false, false);
     }},
    {TokenKind::Icosahedron,
     [](StatementReader&, TokenKind) {
         return makeBuiltInMesh<0>("data/meshes/3vn/icosahedron.3vn", false, false);
     }},
    {TokenKind::Octahedron,
     [](StatementReader&, TokenKind) {
         return makeBuiltInMesh<0>("data/meshes/3vn/octahedron.3vn", false, false);
     }},
    {TokenKind::Tetrahedron,
     [](StatementReader&, TokenKind) {
         return makeBuiltInMesh<0>("data/meshes/3vn/tetrahedron.3vn", false, false);
     }},
    {TokenKind::Pyramid,
     [](StatementReader&, TokenKind) {
         return makeBuiltInMesh<2>("data/meshes/3dm/pyramid.3dm", true, false);
     }},
    {TokenKind::Teapot,
     [](StatementReader&, TokenKind) {
         return makeBuiltInMesh<3>("data/meshes/obj/teapot.obj", true, true);
     }},
    {TokenKind::Mesh, makeMesh},
    {TokenKind::Torus, makeTorus},
    {TokenKind::OneSheetHyperboloid, makeAlgebraicSurface},
    {TokenKind::TwoSheetHyperboloid, makeAlgebraicSurface},
    {TokenKind::EllipticCylinder, makeAlgebraicSurface},
    {TokenKind::EllipticCone, makeAlgebraicSurface},
    {TokenKind::EllipticParaboloid, makeAlgebraicSurface},
    {TokenKind::HyperbolicParaboloid, makeAlgebraicSurface},
    {TokenKind::PinchedSurfaceWithHoles, makeAlgebraicSurface},
    {TokenKind::PinchedSurfaceWithLobe, makeAlgebraicSurface},
    {TokenKind::FourLobes, makeAlgebraicSurface},
    {TokenKind::SteinersRomanSurface, makeAlgebraicSurface},
    {TokenKind::ToothCube, makeAlgebraicSurface},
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

std::unique_ptr<GeometricObject> StatementReader::readObject(int csgDepth) {
    for (;;) {
        const std::string t = s.readToken();
        const TokenKind k = SceneReader::classifyToken(t);
        if (k == TokenKind::EndOfInput) return nullptr;
        if (k == TokenKind::Union || k == TokenKind::Intersection || k == TokenKind::Difference)
            return readBoolean(k, csgDepth);

        if (const ObjectFactory make = factoryOf(k)) {
            if (std::unique_ptr<Primitive> o = make(*this, k)) return finish(std::move(o));
            continue; // a statement that made no object
        }
        if (!readStatement(k)) {
            if (k != TokenKind::Def && k != TokenKind::Use) report("unknown keyword [" + t + "]");
            return nullptr;
        }
    }
}

// Carries out one statement that makes no object; false when reading must stop (the messages
// of DEF and USE are printed there, that of an unknown keyword by the caller).
bool StatementReader::readStatement(TokenKind k) {
    Material& m = s.currentMaterial;
    switch (k) {
    case TokenKind::Light: {
        Light l;
        l.position = point();
        l.colour = colour();
        scene.addLight(l);
        return true;
    }
    case TokenKind::SpotLight: {
        Light l;
        l.position = point();
        l.colour = colour();
        l.isSpot = true;
        l.spotDirection = vector();
        l.spotCutoff = number();
        l.spotExponent = number();
        scene.addLight(l);
        return true;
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
        s.transformStack.push();
        return true;
    case TokenKind::Pop:
        // The bottom node is never removed, so later statements always find a top node; a POP
        // too many returns it to the identity.
        if (s.transformStack.size() > 1) {
            s.transformStack.pop();
        } else {
            report("POP without PUSH");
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
        const int samples = integer();
        if (!(shutter > 0)) {
            report("shutter time must be positive [" + doubleToString(shutter) + "]");
            return true;
        }
        scene.motionBlur = true;
        scene.shutterTime = shutter;
        scene.motionBlurSamples = samples < 2 ? 2 : samples;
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
            report("recursion depth lowered to " + intToString(MAX_SAFE_RECURSION_DEPTH) + " [" +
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
        return use();
    case TokenKind::Include:
        include();
        return true;

    default:
        return false;
    }
}

bool StatementReader::define() {
    const std::string name = s.readToken();
    if (SceneReader::classifyToken(name) != TokenKind::Identifier) {
        report("identifier expected");
        return false;
    }
    if (scene.definitions.contains(name)) {
        report(name + " redefined");
        return false;
    }
    if (s.readToken() != "{") {
        report("{ expected");
        return false;
    }
    // Stored as tokens: comments and line breaks are gone, and the first "}" ends the body.
    std::string body;
    for (;;) {
        const std::string t = s.readToken();
        if (t == "}") break;
        if (t == " " || t.empty()) {
            report("end of file detected");
            return false;
        }
        body += t;
        body += ' ';
    }
    scene.definitions.add(name, body);
    return true;
}

// The body goes in front of the unread input without copying it. A definition may lead to
// itself again only through a loop that never ends, so that is refused as soon as it happens;
// the limits catch what grows without such a loop (an ever deeper chain of definitions, or
// far too much text).
bool StatementReader::use() {
    const std::string name = s.readToken();
    if (SceneReader::classifyToken(name) != TokenKind::Identifier) {
        report("identifier expected");
        return false;
    }
    const int definition = scene.definitions.findIndex(name);
    if (definition < 0) {
        report(name + " not defined");
        return false;
    }
    SdlInput& in = s.input;
    const int from = in.currentOrigin(); // the expansion the name was read from
    int depth = 0;
    for (int o = from; o >= 0; o = in.originParent(o), ++depth) {
        if (in.originDefinition(o) == definition) {
            report("definition [" + name + "] uses itself");
            return false;
        }
    }
    if (depth >= MAX_EXPANSION_DEPTH) {
        report("definition [" + name + "] expands too deeply");
        return false;
    }
    const std::string& body = scene.definitions.bodyAt(definition);
    if (in.expansionCount() >= MAX_EXPANSIONS ||
        in.expandedSize() + body.size() + 1 > MAX_EXPANDED_SIZE) {
        report("definition [" + name + "] expands too often");
        return false;
    }
    in.prepend(body + " ", in.addOrigin(definition, from));
    return true;
}

// The included file is read into a scene of its own, from the defaults; what it makes is
// handed over, its settings are dropped.
void StatementReader::include() {
    const std::string name = s.readToken();
    if (SceneReader::classifyToken(name) != TokenKind::Identifier) {
        report("filename expected");
        exitProgram(0);
    }
    if (isBeingRead(name)) {
        report("circular inclusion of file [" + name + "]");
        return;
    }
    if (int(filesBeingRead.size()) >= MAX_INCLUDE_DEPTH) {
        report("files included deeper than " + intToString(MAX_INCLUDE_DEPTH) + " levels [" + name +
               "]");
        return;
    }
    auto included = std::make_unique<Scene>();
    SceneReader(*included).readFromFile(name);
    if (!included->isLoaded()) return;
    for (const auto& [defName, body] : included->definitions.all())
        scene.definitions.add(defName, body);
    for (const Light& l : included->lights) scene.addLight(l);
    for (auto& o : included->objects) scene.addObject(std::move(o));
    included->objects.clear();
}

void StatementReader::imageTexture() {
    const std::string name = s.readToken();
    if (SceneReader::classifyToken(name) != TokenKind::Identifier) {
        report("filename expected");
        exitProgram(0);
    }
    auto image = std::make_shared<RGBApixmap>();
    if (!image->loadFromBMPFile(name)) exitProgram(0); // the pixmap has said why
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

void SceneReader::readFromFile(const std::string& fileName) {
    scene.setDefaults();
    currentMaterial.setToDefaults();
    clearMotionBlur();

    std::string text;
    FileId id{};
    switch (readWholeFile(fileName, text, id)) {
    case FileRead::Done:
        break;
    case FileRead::CannotOpen:
        std::cout << "Scene::readFromFile() -> can't find or open file [" << fileName << "]."
                  << std::endl;
        return;
    case FileRead::NotRegular:
        std::cout << "Scene::readFromFile() -> not a regular file [" << fileName << "]."
                  << std::endl;
        return;
    case FileRead::TooLarge:
        std::cout << "Scene::readFromFile() -> file larger than " << (MAX_FILE_SIZE >> 20)
                  << " MB [" << fileName << "]." << std::endl;
        return;
    }
    if (filesBeingRead.empty()) objectsMade = 0;
    const ReadingFile reading(id);

    std::cout << "Loading SDL-file [" << fileName << "]..." << std::endl;
    scene.clearLightsAndObjects();
    scene.definitions.clear();
    transformStack = MatrixStack();
    setInput(std::move(text));

    int count = 0;
    while (std::unique_ptr<GeometricObject> o = getGeometricObject()) {
        scene.addObject(std::move(o));
        ++count;
    }
    std::cout << "  -> " << count << " geometric objects loaded for [" << fileName << "]."
              << std::endl;

    input.clear();
    transformStack.release();
    scene.loaded = true;
}

std::unique_ptr<GeometricObject> SceneReader::getGeometricObject() {
    // Statements after a finished read, or read through setInput alone, still need a top node.
    if (transformStack.empty()) transformStack = MatrixStack();
    return StatementReader(*this).readObject(0);
}
