// Reading scene files: objects and the state they are made with, settings, lights, messages.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "math/AffineMatrix.h"
#include "objects/Cube.h"
#include "objects/DifferenceObject.h"
#include "objects/EllipticCone.h"
#include "objects/EllipticCylinder.h"
#include "objects/EllipticParaboloid.h"
#include "objects/FourLobes.h"
#include "objects/HyperbolicParaboloid.h"
#include "objects/IntersectionObject.h"
#include "objects/OneSheetHyperboloid.h"
#include "objects/PinchedSurfaceWithHoles.h"
#include "objects/PinchedSurfaceWithLobe.h"
#include "objects/Sphere.h"
#include "objects/SteinersRomanSurface.h"
#include "objects/TaperedCylinder.h"
#include "objects/ToothCube.h"
#include "objects/Torus.h"
#include "objects/TwoSheetHyperboloid.h"
#include "objects/UnionObject.h"
#include "scene/ReaderLimits.h"
#include "scene/SceneTestSupport.h"

using scenetest::load;
using scenetest::loadingLines;
using scenetest::parserMessage;
using testsupport::TempDir;

namespace {

// Both steps throw on a mistake: at() for an index past the end, the cast for an object that is
// not a primitive, such as a union. The test then fails instead of reading a wrong object.
const Primitive& primitive(const Scene& s, std::size_t i) {
    return dynamic_cast<const Primitive&>(*s.objects.at(i));
}

// Only the translation part shows here. A rotation or scale is visible only through its effect on
// a translation that acts before it.
Point3D origin(const Scene& s, std::size_t i) {
    return transformPoint(primitive(s, i).transformation, Point3D(0, 0, 0));
}

// What kind of object each top-level object is, as one letter.
std::string kinds(const Scene& s) {
    // A CSG object counts as one letter whatever its operands are, so UNION SPHERE CUBE SPHERE
    // gives "US". Cones and cylinders both give T, and kinds without a branch here, such as a
    // torus, give a question mark.
    std::string k;
    for (const auto& o : s.objects) {
        const GeometricObject* p = o.get();
        if (dynamic_cast<const Sphere*>(p))
            k += 'S';
        else if (dynamic_cast<const Cube*>(p))
            k += 'C';
        else if (dynamic_cast<const TaperedCylinder*>(p))
            k += 'T';
        else if (dynamic_cast<const UnionObject*>(p))
            k += 'U';
        else if (dynamic_cast<const IntersectionObject*>(p))
            k += 'I';
        else if (dynamic_cast<const DifferenceObject*>(p))
            k += 'D';
        else
            k += '?';
    }
    return k;
}

// The fixture has the same name as the reader class, so a global SceneReader made visible here, as
// by including scene/SceneReader.h, would make the name ambiguous in every TEST_F.
class SceneReader : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so tests don't see each other's files.
    TempDir dir;
};

} // namespace

// A file without statements still counts as loaded. That separates it from a missing file, which
// leaves the scene just as empty.
TEST_F(SceneReader, EmptyFileLoadsNothing) {
    for (const char* text : {"", "   \n\n", "! only a comment\n"}) {
        auto l = load(dir, text);
        EXPECT_EQ(l.output, loadingLines(l.file, 0)) << text;
        EXPECT_TRUE(l.scene->isLoaded());
        EXPECT_TRUE(l.scene->objects.empty());
        EXPECT_TRUE(l.scene->lights.empty());
    }
}

// The message goes to standard output and replaces the usual loading lines, so the whole captured
// text is compared.
TEST_F(SceneReader, MissingFileLeavesTheSceneEmptyAndNotLoaded) {
    Scene s;
    const std::string out = testsupport::captureStdout([&] { s.readFromFile("no-such-file.sdl"); });
    EXPECT_EQ(out, "Scene::readFromFile() -> can't find or open file [no-such-file.sdl].\n");
    EXPECT_FALSE(s.isLoaded());
    EXPECT_TRUE(s.objects.empty());
}

// An object takes the transformation in force when it is read, and later statements leave it
// alone. With SCALE 2 2 2 TRANSLATE 1 0 0 the origin first moves to x = 1 and is then doubled to
// 2; in the other order the scale acts on the origin itself and the result stays 1. The TRANSFORM
// matrix swaps x and y, which takes (1, 0, 0) to (0, 1, 0).
TEST_F(SceneReader, ObjectsAndTheirTransformations) {
    struct Case {
        const char* sdl;
        const char* kinds;
        std::vector<Point3D> origins; // where each object's own origin ends up
    } cases[] = {
        {"SPHERE TRANSLATE 1 0 0 SPHERE", "SS", {{0, 0, 0}, {1, 0, 0}}},
        {"PUSH TRANSLATE 1 0 0 SPHERE POP SPHERE", "SS", {{1, 0, 0}, {0, 0, 0}}},
        {"TRANSLATE 1 0 0 PUSH TRANSLATE 0 2 0 CUBE POP CUBE", "CC", {{1, 2, 0}, {1, 0, 0}}},
        {"TRANSLATE 5 5 5 IDENTITYAFFINE SPHERE", "S", {{0, 0, 0}}},
        {"SCALE 2 2 2 TRANSLATE 1 0 0 SPHERE", "S", {{2, 0, 0}}}, // last statement acts first
        {"TRANSLATE 1 0 0 SCALE 2 2 2 SPHERE", "S", {{1, 0, 0}}},
        {"SCALE 0 1 1 TRANSLATE 1 0 0 SPHERE", "S", {{1, 0, 0}}}, // degenerate scale ignored
        {"ROTATE 90 0 0 1 TRANSLATE 1 0 0 CUBE", "C", {{0, 1, 0}}},
        {"TRANSFORM 0 1 0 1 0 0 0 0 1 TRANSLATE 1 0 0 CUBE", "C", {{0, 1, 0}}},
        {"cube Sphere cOnE 1 CYLINDER 0 TAPEREDCYLINDER 0.5 1", "CSTTT", {}},
        {"UNION SPHERE CUBE SPHERE", "US", {}},
        {"INTERSECTION SPHERE CUBE DIFFERENCE CUBE SPHERE", "ID", {}},
        {"UNION UNION SPHERE SPHERE CUBE", "U", {}},
        {"UNION SPHERE", "", {}}, // lacks an operand at the end: nothing is added
        {"SPHERE DIFFERENCE CUBE", "S", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdl);
        auto l = load(dir, c.sdl);
        EXPECT_EQ(kinds(*l.scene), c.kinds);
        // The number of letters is also the number of objects the reader must report, so a table
        // row states it only once.
        EXPECT_EQ(l.output, loadingLines(l.file, int(std::string(c.kinds).size())));
        // Rows with an empty list check only the kinds and the output.
        for (std::size_t i = 0; i < c.origins.size(); ++i) {
            const Point3D p = origin(*l.scene, i);
            // A rotation by 90 degrees goes through sines and cosines that are not exact in
            // floating point, hence the tolerance.
            EXPECT_NEAR(p.x, c.origins[i].x, 1e-12) << i;
            EXPECT_NEAR(p.y, c.origins[i].y, 1e-12) << i;
            EXPECT_NEAR(p.z, c.origins[i].z, 1e-12) << i;
            const Primitive& o = primitive(*l.scene, i);
            // The inverse undoes the transformation.
            const Point3D back = transformPoint(o.inverseTransformation, p);
            EXPECT_NEAR(back.x, 0, 1e-12);
            EXPECT_NEAR(back.y, 0, 1e-12);
            EXPECT_NEAR(back.z, 0, 1e-12);
        }
    }
}

// State statements may stand between a CSG keyword and its operands. The colour is set before both
// operands and reaches both, while the translation comes after the cube and moves only the sphere.
// The first operand read becomes the left one, which matters for a difference.
TEST_F(SceneReader, CsgOperandsInOrderWithTheirOwnState) {
    auto l = load(dir, "DIFFERENCE DIFFUSE 1 0 0 CUBE TRANSLATE 0 3 0 SPHERE");
    ASSERT_EQ(kinds(*l.scene), "D");
    const auto& d = dynamic_cast<const DifferenceObject&>(*l.scene->objects[0]);
    const auto* left = dynamic_cast<const Cube*>(d.left.get());
    const auto* right = dynamic_cast<const Sphere*>(d.right.get());
    // A pointer cast gives null for an operand of the wrong kind, so this has to stop the test
    // before the pointers are used.
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->material.diffuse, ColorRGB(1, 0, 0));
    EXPECT_EQ(right->material.diffuse, ColorRGB(1, 0, 0));
    EXPECT_EQ(transformPoint(left->transformation, Point3D(0, 0, 0)), Point3D(0, 0, 0));
    EXPECT_EQ(transformPoint(right->transformation, Point3D(0, 0, 0)), Point3D(0, 3, 0));
}

// The three keywords make the same class: CONE fixes the small radius at 0, CYLINDER fixes it at
// 1, and only TAPEREDCYLINDER reads it. The last argument is a flag for which any number but 0
// means true, so -2 turns it on and the 0.5 after CYLINDER is no radius. A negative radius is kept
// as given.
TEST_F(SceneReader, TaperedCylinderArguments) {
    struct Case {
        const char* sdl;
        double smallRadius;
        bool stretch;
    } cases[] = {
        {"CONE 1", 0.0, true},
        {"CONE 0", 0.0, false},
        {"CYLINDER 0.5", 1.0, true},
        {"TAPEREDCYLINDER 0.25 0", 0.25, false},
        {"TAPEREDCYLINDER -0.5 -2", -0.5, true},
    };
    for (const Case& c : cases) {
        auto l = load(dir, c.sdl);
        ASSERT_EQ(kinds(*l.scene), "T") << c.sdl;
        const auto& t = dynamic_cast<const TaperedCylinder&>(*l.scene->objects[0]);
        EXPECT_EQ(t.smallRadius, c.smallRadius) << c.sdl;
        EXPECT_EQ(t.stretchCapTexture, c.stretch) << c.sdl;
    }
}

// Each object has its own copy of the material, so DEFAULTMATERIALS changes the sphere after it
// and leaves the two red objects red.
TEST_F(SceneReader, CurrentMaterialIsCopiedIntoEachObject) {
    auto l = load(dir, "DIFFUSE 1 0 0 SPHERE CUBE DEFAULTMATERIALS SPHERE");
    ASSERT_EQ(kinds(*l.scene), "SCS");
    EXPECT_EQ(primitive(*l.scene, 0).material.diffuse, ColorRGB(1, 0, 0));
    EXPECT_EQ(primitive(*l.scene, 1).material.diffuse, ColorRGB(1, 0, 0));
    EXPECT_EQ(primitive(*l.scene, 2).material.diffuse, ColorRGB(0.8, 0.8, 0.8));
}

TEST_F(SceneReader, MaterialStatements) {
    using Check = std::function<void(const Material&)>;
    // The rows also fix how numbers are converted. SPECULAREXPONENT is held to 0 through 128.
    // PRIORITY drops the fraction towards zero, so -3.9 gives -3, and values beyond int stop at
    // its limits; a plain cast of 1e300 to int would be undefined behaviour. Flags are true for
    // any number but 0, so the 0.5 of DISABLEREFRACTION must not be cut to an integer first.
    struct Case {
        const char* sdl;
        Check check;
    } cases[] = {
        {"SURFACEROUGHNESS 0.3", [](const Material& m) { EXPECT_EQ(m.surfaceRoughness, 0.3); }},
        {"EMISSIVE 0.1 0.2 0.3",
         [](const Material& m) { EXPECT_EQ(m.emissive, ColorRGB(0.1, 0.2, 0.3)); }},
        {"AMBIENT 0.4 0.5 0.6",
         [](const Material& m) { EXPECT_EQ(m.ambient, ColorRGB(0.4, 0.5, 0.6)); }},
        {"SPECULAR 1 1 0", [](const Material& m) { EXPECT_EQ(m.specular, ColorRGB(1, 1, 0)); }},
        {"SPECULAREXPONENT 50", [](const Material& m) { EXPECT_EQ(m.specularExponent, 50); }},
        {"SPECULAREXPONENT 500", [](const Material& m) { EXPECT_EQ(m.specularExponent, 128); }},
        {"SPECULAREXPONENT -3", [](const Material& m) { EXPECT_EQ(m.specularExponent, 0); }},
        {"LIGHTBACKFACES 2", [](const Material& m) { EXPECT_TRUE(m.lightBackFaces); }},
        {"LIGHTBACKFACES 1 LIGHTBACKFACES 0",
         [](const Material& m) { EXPECT_FALSE(m.lightBackFaces); }},
        {"SPEEDOFLIGHT 0.7", [](const Material& m) { EXPECT_EQ(m.speedOfLight, 0.7); }},
        {"TRANSPARENCY 0.5", [](const Material& m) { EXPECT_EQ(m.transparency, 0.5); }},
        {"REFLECTIVITY 0.25", [](const Material& m) { EXPECT_EQ(m.reflectivity, 0.25); }},
        {"GLOSSSTRENGTH 0.1", [](const Material& m) { EXPECT_EQ(m.glossStrength, 0.1); }},
        {"TRANSLUCENCYSTRENGTH 0.2",
         [](const Material& m) { EXPECT_EQ(m.translucencyStrength, 0.2); }},
        {"PRIORITY 3.9", [](const Material& m) { EXPECT_EQ(m.priority, 3); }},
        {"PRIORITY -3.9", [](const Material& m) { EXPECT_EQ(m.priority, -3); }},
        {"PRIORITY -1e300", [](const Material& m) { EXPECT_EQ(m.priority, INT_MIN); }},
        {"PRIORITY 1e300", [](const Material& m) { EXPECT_EQ(m.priority, INT_MAX); }},
        {"RETAINAMBIENTCOLOR 1", [](const Material& m) { EXPECT_TRUE(m.retainAmbientColor); }},
        {"RETAINDIFFUSECOLOR 1", [](const Material& m) { EXPECT_TRUE(m.retainDiffuseColor); }},
        {"RETAINSPECULARREFLECTION 1",
         [](const Material& m) { EXPECT_TRUE(m.retainSpecularReflection); }},
        {"DISABLEREFRACTION 0.5", [](const Material& m) { EXPECT_TRUE(m.disableRefraction); }},
        {"SOLIDTEXTURE 1 0.5 0.6 0.7",
         [](const Material& m) {
             // Type 1 reads three parameters, so slot 3 still has its initial 0.
             EXPECT_EQ(m.solidTextureType, 1);
             EXPECT_EQ(m.solidTextureParams[0], 0.5);
             EXPECT_EQ(m.solidTextureParams[2], 0.7);
             EXPECT_EQ(m.solidTextureParams[3], 0);
         }},
        {"SOLIDTEXTURE 7 1 2 3 4 5 6 7 8 9 10 11 SOLIDTEXTURE 4 0.5 0.6",
         [](const Material& m) { // parameters beyond the count keep their values
             // Type 7 fills slots 0 to 10 with 1 to 11, then type 4 reads two parameters and
             // overwrites slots 0 and 1. Slot 2 therefore still holds 3 and slot 10 still holds
             // 11.
             EXPECT_EQ(m.solidTextureType, 4);
             EXPECT_EQ(m.solidTextureParams[0], 0.5);
             EXPECT_EQ(m.solidTextureParams[1], 0.6);
             EXPECT_EQ(m.solidTextureParams[2], 3);
             EXPECT_EQ(m.solidTextureParams[10], 11);
         }},
        {"SOLIDTEXTURE 9 0.3", [](const Material& m) { EXPECT_EQ(m.solidTextureParams[0], 0.3); }},
        {"SOLIDTEXTURE 8 1 2 3 4 5",
         [](const Material& m) { EXPECT_EQ(m.solidTextureParams[4], 5); }},
        {"SOLIDTEXTURE 5 1 2 3 4",
         [](const Material& m) { EXPECT_EQ(m.solidTextureParams[3], 4); }},
        {"SOLIDTEXTURE 1 1 1 1 SOLIDTEXTURE 12",
         [](const Material& m) { EXPECT_EQ(m.solidTextureType, 0); }},
        {"SOLIDTEXTURE 1e300", [](const Material& m) { EXPECT_EQ(m.solidTextureType, 0); }},
        {"SOLIDTEXTURE 3.7 1 2 3", [](const Material& m) { EXPECT_EQ(m.solidTextureType, 3); }},
        {"PROCEDURALTEXTURE 1 1 4 8",
         [](const Material& m) {
             // The type is followed by the modulation flag and only then by the parameters, two of
             // them for type 1.
             EXPECT_EQ(m.proceduralTextureType, 1);
             EXPECT_TRUE(m.textureModulates);
             EXPECT_EQ(m.proceduralTextureParams[0], 4);
             EXPECT_EQ(m.proceduralTextureParams[1], 8);
             EXPECT_EQ(m.proceduralTextureParams[2], 0);
         }},
        {"PROCEDURALTEXTURE 2 0 1 2 3 4 5 6",
         [](const Material& m) {
             EXPECT_EQ(m.proceduralTextureType, 2);
             EXPECT_FALSE(m.textureModulates);
             EXPECT_EQ(m.proceduralTextureParams[5], 6);
         }},
        {"PROCEDURALTEXTURE 1 0 4 8 PROCEDURALTEXTURE 5 1",
         [](const Material& m) {
             // An unknown type becomes 0 and reads no parameters, but its flag is still read and
             // stored. The 4 left by the first statement shows that the old parameters stay.
             EXPECT_EQ(m.proceduralTextureType, 0);
             EXPECT_TRUE(m.textureModulates);
             EXPECT_EQ(m.proceduralTextureParams[0], 4);
         }},
        {"FLATTEXTUREOFFSET 0.25 0.5",
         [](const Material& m) {
             EXPECT_EQ(m.textureOffsetU, 0.25);
             EXPECT_EQ(m.textureOffsetV, 0.5);
         }},
        {"DIFFUSE 1 0 0 SOLIDTEXTURE 1 1 1 1 PROCEDURALTEXTURE 1 1 2 2 DEFAULTMATERIALS",
         [](const Material& m) {
             // DEFAULTMATERIALS has to switch both kinds of texture off as well as restore the
             // colours.
             EXPECT_EQ(m.diffuse, ColorRGB(0.8, 0.8, 0.8));
             EXPECT_EQ(m.solidTextureType, 0);
             EXPECT_EQ(m.proceduralTextureType, 0);
             EXPECT_FALSE(m.textureModulates);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdl);
        // A sphere after the statement shows both that it consumed exactly its arguments and
        // what it changed.
        auto l = load(dir, std::string(c.sdl) + " SPHERE");
        // This stops the row on failure, because the check below needs the one object to exist.
        ASSERT_EQ(l.output, loadingLines(l.file, 1));
        ASSERT_EQ(kinds(*l.scene), "S");
        c.check(primitive(*l.scene, 0).material);
    }
}

TEST_F(SceneReader, SceneSettings) {
    using Check = std::function<void(const Scene&)>;
    // Most rows use a different value for each argument, so that arguments stored in the wrong
    // order are noticed.
    struct Case {
        const char* sdl;
        Check check;
    } cases[] = {
        {"EYEPOINT 1 2 3",
         [](const Scene& s) {
             EXPECT_EQ(s.eyePoint, Point3D(1, 2, 3));
             EXPECT_TRUE(s.eyePointSet);
             // Each viewing statement marks only its own value as set; the other three must still
             // count as defaults.
             EXPECT_FALSE(s.viewPointSet || s.viewAngleSet || s.upDirectionSet);
         }},
        {"VIEWPOINT 4 5 6",
         [](const Scene& s) {
             EXPECT_EQ(s.viewPoint, Point3D(4, 5, 6));
             EXPECT_TRUE(s.viewPointSet);
             EXPECT_FALSE(s.eyePointSet);
         }},
        {"VIEWANGLE 30",
         [](const Scene& s) {
             EXPECT_EQ(s.viewAngle, 30);
             EXPECT_TRUE(s.viewAngleSet);
         }},
        {"UPDIRECTION 0 0 1",
         [](const Scene& s) {
             EXPECT_EQ(s.upDirection, Vector3D(0, 0, 1));
             EXPECT_TRUE(s.upDirectionSet);
         }},
        {"BACKGROUND 0.1 0.2 0.3",
         [](const Scene& s) { EXPECT_EQ(s.background, ColorRGB(0.1, 0.2, 0.3)); }},
        {"GLOBALAMBIENT 0.5 0.5 0",
         [](const Scene& s) { EXPECT_EQ(s.globalAmbient, ColorRGB(0.5, 0.5, 0)); }},
        {"LIGHTATTENUATION 2 3 4",
         [](const Scene& s) {
             EXPECT_EQ(s.lightAttenuation.constant, 2);
             EXPECT_EQ(s.lightAttenuation.linear, 3);
             EXPECT_EQ(s.lightAttenuation.quadratic, 4);
         }},
        {"ATMOSPHERICATTENUATION 1 2 10 -1 0.1 0.2 0.3",
         [](const Scene& s) {
             // The arguments are the near distance and scale, the far distance and scale, then the
             // colour. Scales are held to 0 through 1, so the near scale 2 becomes 1 and the far
             // scale -1 becomes 0.
             EXPECT_EQ(s.atmosphere.nearDistance, 1);
             EXPECT_EQ(s.atmosphere.nearScale, 1);
             EXPECT_EQ(s.atmosphere.farDistance, 10);
             EXPECT_EQ(s.atmosphere.farScale, 0);
             EXPECT_EQ(s.atmosphere.colour, ColorRGB(0.1, 0.2, 0.3));
         }},
        {"ATMOSPHERICATTENUATION 1 0.25 10 0.75 0 0 0",
         [](const Scene& s) {
             // Scales already within the range pass through unchanged.
             EXPECT_EQ(s.atmosphere.nearScale, 0.25);
             EXPECT_EQ(s.atmosphere.farScale, 0.75);
         }},
        {"FOG 2 8 1 1 1",
         [](const Scene& s) {
             EXPECT_EQ(s.fog.start, 2);
             EXPECT_EQ(s.fog.end, 8);
             EXPECT_EQ(s.fog.colour, ColorRGB(1, 1, 1));
         }},
        {"SHADOWFEELEREPSILON 0.01 REFLECTIVITYEPSILON 0.02 TRANSPARENCYEPSILON 0.03",
         [](const Scene& s) {
             EXPECT_EQ(s.shadowFeelerEpsilon, 0.01);
             EXPECT_EQ(s.reflectivityEpsilon, 0.02);
             EXPECT_EQ(s.transparencyEpsilon, 0.03);
         }},
        {"ADAPTEDSHADOWCOMPUTATION 1", [](const Scene& s) { EXPECT_TRUE(s.adaptedShadows); }},
        {"MINREFLECTIVITY 0.3 MINTRANSPARENCY 0.4",
         [](const Scene& s) {
             EXPECT_EQ(s.minReflectivity, 0.3);
             EXPECT_EQ(s.minTransparency, 0.4);
         }},
        {"MAXRECURSIONDEPTH 7.9", [](const Scene& s) { EXPECT_EQ(s.maxRecursionDepth, 7); }},
        // Larger depths are lowered with a message (RecursionDepthTest).
        {"MAXRECURSIONDEPTH 1000", [](const Scene& s) { EXPECT_EQ(s.maxRecursionDepth, 1000); }},
        {"MAXRECURSIONDEPTH -1e300",
         [](const Scene& s) { EXPECT_EQ(s.maxRecursionDepth, INT_MIN); }},
        {"SHOWEXTENTS 1", [](const Scene& s) { EXPECT_TRUE(s.showExtents); }},
        {"MOTIONBLUR 2 16",
         [](const Scene& s) {
             // The shutter time comes first, then the sample count, which is raised to at least 2:
             // the rows below turn both 0 and -1e300 into 2.
             EXPECT_TRUE(s.isMotionBlurOn());
             EXPECT_EQ(s.getShutterTime(), 2);
             EXPECT_EQ(s.getMotionBlurSamples(), 16);
         }},
        {"MOTIONBLUR 1 0", [](const Scene& s) { EXPECT_EQ(s.getMotionBlurSamples(), 2); }},
        {"MOTIONBLUR 1 -1e300", [](const Scene& s) { EXPECT_EQ(s.getMotionBlurSamples(), 2); }},
        // Larger counts are lowered with a message (RecursionDepthTest).
        {"MOTIONBLUR 1 1000", [](const Scene& s) { EXPECT_EQ(s.getMotionBlurSamples(), 1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdl);
        // The sphere after the settings must still be read as a statement of its own, so a setting
        // that takes too many or too few arguments changes the output.
        auto l = load(dir, std::string(c.sdl) + " SPHERE");
        ASSERT_EQ(l.output, loadingLines(l.file, 1));
        c.check(*l.scene);
    }
}

// Both scenes are alive at the end, so a value shared between scenes would be noticed as well as
// one left over from the first read.
TEST_F(SceneReader, MeshEpsilonIsASettingOfTheSceneRead) {
    auto l = load(dir, "MESHEPSILON 0.001");
    EXPECT_EQ(l.scene->meshEpsilon, 0.001);
    // The next scene starts from the default, whatever the last one set.
    auto m = load(dir, "SPHERE");
    EXPECT_EQ(m.scene->meshEpsilon, 0.000001);
}

// The spotlight's numbers are its position 0 4 0, colour 1 1 1, direction 0 -1 0, cutoff 30 and
// exponent 2. The translation in front is there to show that it does not reach the lights.
TEST_F(SceneReader, Lights) {
    auto l = load(dir, "TRANSLATE 5 5 5 LIGHT 1 2 3 0.5 0.6 0.7 "
                       "SPOTLIGHT 0 4 0 1 1 1 0 -1 0 30 2");
    ASSERT_EQ(l.scene->lights.size(), 2u);
    const Light& p = l.scene->lights[0];
    EXPECT_EQ(p.position, Point3D(1, 2, 3)); // lights are not transformed
    EXPECT_EQ(p.colour, ColorRGB(0.5, 0.6, 0.7));
    EXPECT_FALSE(p.isSpot);
    const Light& s = l.scene->lights[1];
    EXPECT_TRUE(s.isSpot);
    EXPECT_EQ(s.position, Point3D(0, 4, 0));
    EXPECT_EQ(s.spotDirection, Vector3D(0, -1, 0));
    EXPECT_EQ(s.spotCutoff, 30);
    EXPECT_EQ(s.spotExponent, 2);
}

// The MB statements gather a pending motion in the reader. The next object takes it, and the
// reader then returns to rest, so the second sphere has the resting values although no MBCLEAR
// stands between the two.
TEST_F(SceneReader, MotionBlurAppliesToTheNextObjectOnly) {
    auto l = load(dir, "MBTRANSLATE 1 0 0 MBROTATE 45 0 0 1 MBSCALE 2 3 4 MBENABLE SPHERE SPHERE");
    ASSERT_EQ(kinds(*l.scene), "SS");
    const Primitive& moving = primitive(*l.scene, 0);
    EXPECT_TRUE(moving.material.motionBlurEnabled);
    EXPECT_EQ(moving.mbTranslate, Vector3D(1, 0, 0));
    EXPECT_EQ(moving.mbRotateAngle, 45);
    EXPECT_EQ(moving.mbRotateAxis, Vector3D(0, 0, 1));
    EXPECT_EQ(moving.mbScale, Vector3D(2, 3, 4));
    const Primitive& still = primitive(*l.scene, 1);
    EXPECT_FALSE(still.material.motionBlurEnabled);
    EXPECT_EQ(still.mbTranslate, Vector3D(0, 0, 0));
    EXPECT_EQ(still.mbRotateAngle, 0);
    EXPECT_EQ(still.mbRotateAxis, Vector3D(0, 1, 0));
    EXPECT_EQ(still.mbScale, Vector3D(1, 1, 1));

    // Only the moving one has a place in the moments of a trace.
    EXPECT_EQ(moving.motionSlot, 0);
    EXPECT_EQ(still.motionSlot, -1);
    ASSERT_EQ(l.scene->getMovingPrimitives().size(), 1u);
}

TEST_F(SceneReader, MotionBlurStatementsEdgeCases) {
    // One vanishing factor discards the whole triple, not just that factor: 2 0 1 gives 1 1 1, and
    // 1e-13 already counts as vanishing. Negative factors are kept. Enabling is independent of the
    // scale; it is part of the material, which is why DEFAULTMATERIALS turns it off too.
    struct Case {
        const char* sdl;
        Vector3D scale;
        bool enabled;
    } cases[] = {
        {"MBSCALE 2 0 1 MBENABLE SPHERE", {1, 1, 1}, true}, // a vanishing factor: no scaling
        {"MBSCALE 2 1e-13 1 SPHERE", {1, 1, 1}, false},
        {"MBSCALE -2 1 1 SPHERE", {-2, 1, 1}, false},
        {"MBSCALE 2 2 2 MBENABLE MBCLEAR SPHERE", {1, 1, 1}, false},
        {"MBENABLE DEFAULTMATERIALS SPHERE", {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        auto l = load(dir, c.sdl);
        ASSERT_EQ(kinds(*l.scene), "S") << c.sdl;
        EXPECT_EQ(primitive(*l.scene, 0).mbScale, c.scale) << c.sdl;
        EXPECT_EQ(primitive(*l.scene, 0).material.motionBlurEnabled, c.enabled) << c.sdl;
    }
}

TEST_F(SceneReader, MotionBlurRefusesAShutterTimeThatIsNotPositive) {
    for (const char* shutter : {"0", "-1"}) {
        auto l = load(dir, std::string("MOTIONBLUR 3 4\nMOTIONBLUR ") + shutter + " 16 SPHERE");
        EXPECT_EQ(
            l.output,
            loadingLines(
                l.file, 1,
                parserMessage(std::string("shutter time must be positive [") + shutter + "]", 2)));
        // The earlier setting stays; the sample count was consumed.
        EXPECT_TRUE(l.scene->isMotionBlurOn());
        EXPECT_EQ(l.scene->getShutterTime(), 3);
        EXPECT_EQ(l.scene->getMotionBlurSamples(), 4);
        EXPECT_EQ(kinds(*l.scene), "S");
    }
    // Without an earlier setting a refusal leaves motion blur off, with the default shutter time
    // and sample count.
    auto fresh = load(dir, "MOTIONBLUR 0 4");
    EXPECT_FALSE(fresh.scene->isMotionBlurOn());
    EXPECT_EQ(fresh.scene->getShutterTime(), 1.0);
    EXPECT_EQ(fresh.scene->getMotionBlurSamples(), 8);
}

// A POP without PUSH is reported but does not end the reading. It replaces the bottom node by an
// identity, so the first one drops the translation and the sphere sits at the origin. The PUSH and
// POP after the second one must pair up normally, which puts one cube at y = 1 and the last one
// back at the origin.
TEST_F(SceneReader, PopOfTheBottomNodeKeepsAnIdentityNode) {
    auto l = load(dir, "TRANSLATE 1 0 0 POP SPHERE POP PUSH TRANSLATE 0 1 0 CUBE POP CUBE");
    EXPECT_EQ(l.output, loadingLines(l.file, 3,
                                     parserMessage("POP without PUSH", 1) +
                                         parserMessage("POP without PUSH", 1)));
    ASSERT_EQ(kinds(*l.scene), "SCC");
    EXPECT_EQ(origin(*l.scene, 0), Point3D(0, 0, 0));
    EXPECT_EQ(origin(*l.scene, 1), Point3D(0, 1, 0));
    EXPECT_EQ(origin(*l.scene, 2), Point3D(0, 0, 0));
}

TEST_F(SceneReader, TorusAndSurfaceStatementsMakeTheirObjects) {
    struct Case {
        const char* statement;
        // A reference is enough here, because type_info objects live until the program ends.
        const std::type_info& type;
    } cases[] = {
        {"TORUS 0.25 1.5", typeid(Torus)},
        {"ONESHEETHYPERBOLOID 1 2 3", typeid(OneSheetHyperboloid)},
        {"TWOSHEETHYPERBOLOID 1 2 3", typeid(TwoSheetHyperboloid)},
        {"ELLIPTICCYLINDER 1 2 3", typeid(EllipticCylinder)},
        {"ELLIPTICCONE 1 2 3", typeid(EllipticCone)},
        {"ELLIPTICPARABOLOID 1 2 3", typeid(EllipticParaboloid)},
        {"HYPERBOLICPARABOLOID 1 2 3", typeid(HyperbolicParaboloid)},
        {"PINCHEDSURFACEWITHHOLES 1 2 3", typeid(PinchedSurfaceWithHoles)},
        {"PINCHEDSURFACEWITHLOBE 1 2 3", typeid(PinchedSurfaceWithLobe)},
        {"FOURLOBES 1 2 3", typeid(FourLobes)},
        {"STEINERSROMANSURFACE 1 2 3", typeid(SteinersRomanSurface)},
        {"TOOTHCUBE 1 2 3", typeid(ToothCube)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // The object takes the current material and transformation; the sphere after it shows
        // that exactly its arguments were read.
        auto l = load(dir, std::string("DIFFUSE 1 0 0 TRANSLATE 1 2 3 ") + c.statement + " SPHERE");
        EXPECT_EQ(l.output, loadingLines(l.file, 2));
        ASSERT_EQ(l.scene->objects.size(), 2u);
        const GeometricObject& o = *l.scene->objects[0];
        // typeid on a reference to a polymorphic object gives its exact class, whereas a
        // dynamic_cast would also accept a class derived from the expected one.
        EXPECT_EQ(typeid(o), c.type);
        EXPECT_EQ(o.material.diffuse, ColorRGB(1, 0, 0));
        EXPECT_EQ(origin(*l.scene, 0), Point3D(1, 2, 3));
        EXPECT_NE(o.extent, nullptr);
        // The torus takes two numbers, the tube radius before the ring radius. Every other row
        // takes three sizes, whose different values show their order. The reference cast below
        // throws if the object is not an algebraic surface.
        if (const auto* t = dynamic_cast<const Torus*>(&o)) {
            EXPECT_EQ(t->tubeRadius, 0.25);
            EXPECT_EQ(t->ringRadius, 1.5);
        } else {
            const auto& a = dynamic_cast<const AlgebraicSurface&>(o);
            EXPECT_EQ(a.sizeA, 1);
            EXPECT_EQ(a.sizeB, 2);
            EXPECT_EQ(a.sizeC, 3);
        }
        EXPECT_EQ(kinds(*l.scene).back(), 'S');
        // The sphere lands at the same place as the object before it, so the sizes given to that
        // object did not alter the current transformation.
        EXPECT_EQ(origin(*l.scene, 1), Point3D(1, 2, 3));
    }
}

// The names include some without an extension and one of a single letter, which must be refused
// like an unknown extension. The refusal does not end the reading: the name and the flag are
// consumed and the next statement is carried out.
TEST_F(SceneReader, MeshWithAnUnknownFileTypeMakesNoObject) {
    struct Case {
        const char* name;
    } cases[] = {{"ab"}, {"x"}, {"model.3Vn"}, {"model.stl"}, {"obj.txt"}};
    for (const Case& c : cases) {
        auto l = load(dir, std::string("MESH ") + c.name + " 1 SPHERE");
        EXPECT_EQ(
            l.output,
            loadingLines(l.file, 1,
                         parserMessage(std::string("unknown mesh file type [") + c.name + "]", 1)))
            << c.name;
        EXPECT_EQ(kinds(*l.scene), "S") << c.name; // the flag was consumed
    }
}

// The message carries the line on which the problem was met, so the ball after an empty line
// reports 3. Keywords can't serve as identifiers in any case, and neither can names that start
// with a digit. An unclosed body makes no objects, because a body is only stored until it is used.
// A redefinition is found ignoring case and is reported in its new spelling. A union that fails at
// its second operand adds nothing, not even the first operand.
TEST_F(SceneReader, ReadingStopsAtErrorsWithTheirMessages) {
    struct Case {
        const char* sdl;
        std::string message;
        const char* kinds; // what was made before the error
    } cases[] = {
        {"SPHERE\n\nball SPHERE", parserMessage("unknown keyword [ball]", 3), "S"},
        {"SPHERE { SPHERE", parserMessage("unknown keyword [{]", 1), "S"},
        {"}", parserMessage("unknown keyword [}]", 1), ""},
        {"2room", parserMessage("unknown keyword [2room]", 1), ""},
        {"CUBE\nDEF cube { SPHERE }", parserMessage("identifier expected", 2), "C"},
        {"DEF 3d { SPHERE }", parserMessage("identifier expected", 1), ""},
        {"DEF ball SPHERE }", parserMessage("{ expected", 1), ""},
        {"DEF ball { SPHERE\nCUBE\n", parserMessage("end of file detected", 2), ""},
        {"USE ball", parserMessage("ball not defined", 1), ""},
        {"USE SPHERE", parserMessage("identifier expected", 1), ""},
        {"DEF ball { SPHERE } DEF Ball { CUBE } USE ball", parserMessage("Ball redefined", 1), ""},
        {"UNION SPHERE ball", parserMessage("unknown keyword [ball]", 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdl);
        auto l = load(dir, c.sdl);
        EXPECT_EQ(l.output, loadingLines(l.file, int(std::string(c.kinds).size()), c.message));
        EXPECT_EQ(kinds(*l.scene), c.kinds);
        EXPECT_TRUE(l.scene->isLoaded()); // what was made stays
    }
}

// A body is carried out anew at each USE, with the transformation in force there, so the same
// definition gives spheres at y = 0 and y = 2.
TEST_F(SceneReader, DefinitionsAreCaseInsensitiveAndTakeTheStateWhereUsed) {
    auto l = load(dir, "DEF ball { SPHERE } USE ball TRANSLATE 0 2 0 USE BALL");
    EXPECT_EQ(l.output, loadingLines(l.file, 2));
    ASSERT_EQ(kinds(*l.scene), "SS");
    EXPECT_EQ(origin(*l.scene, 0), Point3D(0, 0, 0));
    EXPECT_EQ(origin(*l.scene, 1), Point3D(0, 2, 0));
}

TEST_F(SceneReader, DefinitionBodiesHoldAnyStatementsAndNest) {
    // An expansion is no scope of its own: what a body changes stays changed after it. The colour
    // from red reaches the sphere inside two, and the translation inside two still holds for the
    // cylinder that follows. In the last line the body supplies 0 0 and the file the missing 5, so
    // the final sphere ends at (1, 0, 5).
    auto l = load(dir, "DEF red { DIFFUSE 1 0 0 } ! a comment\n"
                       "DEF two { USE red SPHERE TRANSLATE 1 0 0 CUBE }\n"
                       "DEF empty { }\n"
                       "USE empty USE two USE empty CYLINDER 1\n"
                       "DEF partial { TRANSLATE 0 0 } USE partial 5 SPHERE");
    EXPECT_EQ(l.output, loadingLines(l.file, 4));
    ASSERT_EQ(kinds(*l.scene), "SCTS");
    EXPECT_EQ(primitive(*l.scene, 0).material.diffuse, ColorRGB(1, 0, 0));
    EXPECT_EQ(origin(*l.scene, 1), Point3D(1, 0, 0));
    EXPECT_EQ(origin(*l.scene, 2), Point3D(1, 0, 0));
    EXPECT_EQ(origin(*l.scene, 3), Point3D(1, 0, 5)); // the body's statement ends in the file
}

// The lines of the file go on being counted correctly after a body has been inserted, so the word
// on the fifth line reports 5.
TEST_F(SceneReader, LineNumbersRunOnAfterAnExpansion) {
    auto l = load(dir, "DEF ball { SPHERE }\nUSE ball\n\nUSE ball\nwhat");
    EXPECT_EQ(l.output, loadingLines(l.file, 2, parserMessage("unknown keyword [what]", 5)));
}

TEST_F(SceneReader, DefinitionsThatUseThemselvesAreRefused) {
    // A body's tokens report the line the reader has reached; the comments keep the line end
    // after each final USE unread until then.
    struct Case {
        const char* sdl;
        std::string message;
        // Objects made before the refusal stay. In the last row b makes a sphere and uses c, c
        // uses a, and a makes the second sphere before it asks for b again.
        int spheres;
    } cases[] = {
        {"DEF a { USE a }\n\nUSE a ! loops", parserMessage("definition [a] uses itself", 3), 0},
        {"DEF a { SPHERE USE a }\nUSE a ! grows", parserMessage("definition [a] uses itself", 2),
         1},
        {"DEF a { USE a SPHERE }\nUSE a ! nests", parserMessage("definition [a] uses itself", 2),
         0},
        {"DEF a { USE b } DEF b { SPHERE USE A }\nUSE a !",
         parserMessage("definition [A] uses itself", 2), 1},
        {"DEF a { SPHERE USE b } DEF b { SPHERE USE c } DEF c { USE a }\nUSE b !",
         parserMessage("definition [b] uses itself", 2), 2},
    };
    // A definition counts as in use even when the inner USE is the last thing in its body;
    // otherwise the first two rows would expand for ever. The comparison ignores case, but the
    // message shows the name as the refused USE wrote it, hence [A].
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdl);
        auto l = load(dir, c.sdl);
        EXPECT_EQ(l.output, loadingLines(l.file, c.spheres, c.message));
        EXPECT_EQ(int(l.scene->objects.size()), c.spheres);
    }
}

TEST_F(SceneReader, UsingADefinitionAgainAfterItEndedIsFine) {
    // "USE a" appears twice in b's expansion, but never inside an expansion of a itself.
    auto l = load(dir, "DEF a { SPHERE } DEF b { USE a USE a } DEF c { USE b USE b USE a }\n"
                       "USE c USE c");
    // a makes 1 sphere, b makes 2 and c makes 2 + 2 + 1 = 5, so using c twice gives 10.
    EXPECT_EQ(l.output, loadingLines(l.file, 10));
}

// The rows give 100 * 50 = 5000 spheres and the single uses 3000 more. That takes far more than
// 1000 expansions, the depth at which a chain is refused, so an expansion that has ended must no
// longer count towards the depth.
TEST_F(SceneReader, ThousandsOfUsesLoad) {
    std::string sdl = "DEF ball { SPHERE TRANSLATE 0.01 0 0 }\nDEF row { ";
    for (int i = 0; i < 50; ++i) sdl += "USE ball ";
    sdl += "}\n";
    for (int i = 0; i < 100; ++i) sdl += "USE row\n";
    for (int i = 0; i < 3000; ++i) sdl += "USE ball\n";
    auto l = load(dir, sdl);
    EXPECT_EQ(l.output, loadingLines(l.file, 8000));
}

TEST_F(SceneReader, LongChainsOfDefinitionsAreBounded) {
    // d(i) uses d(i-1) at its end: the chain is as deep as the number of definitions.
    auto chain = [](int n) {
        std::string sdl = "DEF d0 { SPHERE }\n";
        for (int i = 1; i < n; ++i)
            sdl += "DEF d" + std::to_string(i) + " { CUBE USE d" + std::to_string(i - 1) + " }\n";
        return sdl + "USE d" + std::to_string(n - 1) + " ! the line of the message\n";
    };
    // Each of d899 to d1 makes a cube and d0 the sphere, 900 objects in all.
    auto fine = load(dir, chain(900));
    EXPECT_EQ(fine.output, loadingLines(fine.file, 900));

    auto deep = load(dir, chain(1500));
    // The first 1000 expansions made a cube each; d499 would be the 1001st.
    EXPECT_EQ(
        deep.output,
        loadingLines(deep.file, 1000, parserMessage("definition [d499] expands too deeply", 1501)));
}

TEST_F(SceneReader, DefinitionsMultiplyingObjectsAreBounded) {
    // Each definition uses the previous one ten times: a few lines ask for 100 000 spheres.
    // (Body tokens carry the line the reader has reached: the one after the last USE.)
    std::string sdl = "DEF d0 { SPHERE SPHERE SPHERE SPHERE SPHERE SPHERE SPHERE SPHERE SPHERE "
                      "SPHERE }\n";
    // Each step multiplies the spheres by ten: d0 makes 10, d1 100, and d4 100 000.
    for (int i = 1; i < 5; ++i) {
        sdl += "DEF d" + std::to_string(i) + " {";
        for (int k = 0; k < 10; ++k) sdl += " USE d" + std::to_string(i - 1);
        sdl += " }\n";
    }
    sdl += "USE d4\n";
    // The limit is a global that every later read in this process uses. It is lowered only around
    // the load and put back before the checks, so a failing check can't leave it lowered.
    const long saved = readerObjectLimit;
    readerObjectLimit = 1234;
    auto l = load(dir, sdl);
    readerObjectLimit = saved;
    EXPECT_EQ(l.output, loadingLines(l.file, 1234, parserMessage("more than 1234 objects", 7)));
    EXPECT_EQ(l.scene->objects.size(), 1234u);

    // The count starts again with every file read.
    auto again = load(dir, "SPHERE CUBE");
    EXPECT_EQ(again.scene->objects.size(), 2u);
}

TEST_F(SceneReader, DeeplyNestedCsgIsBounded) {
    // The operators come first, so n unions in a row need n + 1 spheres: the innermost takes two,
    // and each one around it takes one more as its right operand. With one UNION to a line, the
    // line number equals the nesting depth.
    auto nested = [](int levels) {
        std::string sdl;
        for (int i = 0; i < levels; ++i) sdl += "UNION\n";
        for (int i = 0; i <= levels; ++i) sdl += "SPHERE\n";
        return sdl;
    };
    // Exactly 200 levels are still accepted and make a single top-level object.
    auto fine = load(dir, nested(200));
    EXPECT_EQ(fine.output, loadingLines(fine.file, 1));
    EXPECT_EQ(kinds(*fine.scene), "U");

    auto deep = load(dir, nested(100000));
    EXPECT_EQ(deep.output,
              loadingLines(deep.file, 0,
                           parserMessage("CSG objects nested deeper than 200 levels", 201)));
    EXPECT_TRUE(deep.scene->objects.empty());
}

// Reading a file must not restart the random numbers: the second table comes from later draws, and
// a fixed seed in the reader would make the two equal.
TEST_F(SceneReader, TwoReadsGetDifferentNoiseTables) {
    auto a = load(dir, "SPHERE");
    auto b = load(dir, "SPHERE");
    EXPECT_NE(std::vector<double>(std::begin(a.scene->solidTexture.values),
                                  std::end(a.scene->solidTexture.values)),
              std::vector<double>(std::begin(b.scene->solidTexture.values),
                                  std::end(b.scene->solidTexture.values)));
}

// The same Scene object is read into twice, unlike in the tests that use load(). The first file
// changes settings and adds a definition, a light and an object, and none of it may survive into
// the second read.
TEST_F(SceneReader, ReadingStartsFromTheDefaults) {
    Scene s;
    dir.write("a.sdl", "BACKGROUND 1 1 1 EYEPOINT 1 1 1 DIFFUSE 1 0 0 TRANSLATE 1 0 0 "
                       "DEF x { CUBE } LIGHT 0 0 0 1 1 1 MOTIONBLUR 2 4 SHOWEXTENTS 1 SPHERE");
    // Using the first file's definition is what shows that the table was emptied: were x still
    // known, this would make a cube instead of a message.
    dir.write("b.sdl", "USE x");
    testsupport::captureStdout([&] { s.readFromFile(scenetest::relativeName(dir, "a.sdl")); });
    const std::string out =
        testsupport::captureStdout([&] { s.readFromFile(scenetest::relativeName(dir, "b.sdl")); });
    EXPECT_NE(out.find("x not defined"), std::string::npos);
    EXPECT_TRUE(s.objects.empty());
    EXPECT_TRUE(s.lights.empty());
    EXPECT_EQ(s.background, ColorRGB(0, 0, 0.3));
    EXPECT_FALSE(s.eyePointSet);
    EXPECT_FALSE(s.isMotionBlurOn());
    EXPECT_FALSE(s.showExtents);
}
