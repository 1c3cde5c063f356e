// The scene in OpenGL: its lights, light model and fog, the clear colour and the drawing of
// objects and extents, checked against OpenGL's state and read-back pixels.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <array>
#include <memory>

#include "app/GLObjectPainter.h"
#include "app/SceneDrawing.h"
#include "gl/GlTestApp.h"
#include "math/AffineMatrix.h"
#include "objects/Sphere.h"
#include "scene/Scene.h"

namespace {

using Floats = std::array<float, 4>;

Floats lightValue(GLenum light, GLenum what) {
    // The array starts as zeros, so a query that yields fewer than four values, such as the three
    // of a spot direction, leaves the rest at 0.
    Floats v{};
    glGetLightfv(light, what, v.data());
    return v;
}

Floats glFloats(GLenum what) {
    Floats v{};
    // OpenGL writes as many values as the state has. Four fit the colours asked for here; a
    // matrix, with sixteen, would run past the array.
    glGetFloatv(what, v.data());
    return v;
}

Floats material(GLenum what) {
    Floats v{};
    glGetMaterialfv(GL_FRONT, what, v.data());
    return v;
}

// n limits the check to the leading components. EXPECT_FLOAT_EQ allows a few units in the last
// place, so a double 0.2 narrowed to float on its way into OpenGL still matches 0.2f.
void expectFloats(const Floats& actual, Floats expected, int n = 4) {
    for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(actual[i], expected[i]) << "component " << i;
}

float lightScalar(GLenum light, GLenum what) {
    // The scalars asked for here cannot be negative, so a query that fails and writes nothing
    // leaves a value that matches no expectation.
    float v = -1;
    glGetLightfv(light, what, &v);
    return v;
}

// The fields not set here keep Light's defaults. LightsAndLightModel relies on such a light not
// being a spot.
Light pointLight(const Point3D& p, const ColorRGB& c) {
    Light l;
    l.position = p;
    l.colour = c;
    return l;
}

// Identity matrices and the whole window as the viewport: object coordinates in [-1, 1] are
// the window.
void plainView() {
    glViewport(0, 0, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms light positions and spot directions by the model-view matrix as they are
    // set. With the identity here they read back just as the scene states them.
    glLoadIdentity();
}

std::array<unsigned char, 3> pixel(int x, int y) {
    // Alpha is read but dropped, so a check does not depend on whether the window stores it. y
    // counts from the bottom row.
    std::array<unsigned char, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
}

// An extent that fills the middle of the window, so its colour can be read back.
class PatchExtent : public Extent {
public:
    // Sets no colour or material, so the patch shows the state its caller left. From -0.25 to 0.25
    // it covers 3/8 to 5/8 of the window each way: in a window 320 pixels wide, columns 120 to
    // 199.
    void drawWire(ObjectPainter&) const override {
        glBegin(GL_QUADS);
        glNormal3f(0, 0, 1);
        glVertex2f(-0.25f, -0.25f);
        glVertex2f(0.25f, -0.25f);
        glVertex2f(0.25f, 0.25f);
        glVertex2f(-0.25f, 0.25f);
        glEnd();
    }
};

// An object that draws nothing itself and has a PatchExtent.
class ExtentOnly : public Primitive {
public:
    void makeExtent() override { extent = std::make_unique<PatchExtent>(); }
};

class SceneGl : public testing::Test {
protected:
    void SetUp() override {
        glTestApp();
        plainView();
        // Error flags stay set until they are read. One left by an earlier test would otherwise
        // fail this test's own glGetError() check.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

} // namespace

TEST_F(SceneGl, LightsAndLightModel) {
    Scene s;
    s.globalAmbient = ColorRGB(0.2, 0.3, 0.4);
    // Constant, linear and quadratic factor, in that order. They belong to the scene, so both
    // lights have to receive the same three.
    s.lightAttenuation = {2, 0.5, 0.25};
    s.addLight(pointLight({1, 2, 3}, {0.5, 0.25, 1}));
    Light spot = pointLight({0, 4, 0}, {1, 0.5, 0});
    spot.isSpot = true;
    spot.spotDirection = Vector3D(0, -1, 0);
    spot.spotCutoff = 30;
    spot.spotExponent = 2;
    s.addLight(spot);
    // OpenGL's state outlasts a test, so both lights are switched off first; finding them enabled
    // below then proves that applyLightsAndFog() did it.
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);

    applyLightsAndFog(s);

    expectFloats(glFloats(GL_LIGHT_MODEL_AMBIENT), {0.2f, 0.3f, 0.4f, 1});
    // The light's own ambient part is black, so it adds nothing to the scene's global ambient.
    expectFloats(lightValue(GL_LIGHT0, GL_AMBIENT), {0, 0, 0, 1});
    expectFloats(lightValue(GL_LIGHT0, GL_DIFFUSE), {0.5f, 0.25f, 1, 1});
    expectFloats(lightValue(GL_LIGHT0, GL_SPECULAR), {0.5f, 0.25f, 1, 1});
    expectFloats(lightValue(GL_LIGHT0, GL_POSITION), {1, 2, 3, 1}); // positional
    EXPECT_FLOAT_EQ(lightScalar(GL_LIGHT0, GL_SPOT_CUTOFF), 180);   // not a spot light
    expectFloats(lightValue(GL_LIGHT1, GL_DIFFUSE), {1, 0.5f, 0, 1});
    expectFloats(lightValue(GL_LIGHT1, GL_POSITION), {0, 4, 0, 1});
    // A direction has no fourth component in OpenGL, so three are compared.
    expectFloats(lightValue(GL_LIGHT1, GL_SPOT_DIRECTION), {0, -1, 0}, 3);
    EXPECT_FLOAT_EQ(lightScalar(GL_LIGHT1, GL_SPOT_CUTOFF), 30);
    EXPECT_FLOAT_EQ(lightScalar(GL_LIGHT1, GL_SPOT_EXPONENT), 2);
    for (GLenum l : {GL_LIGHT0, GL_LIGHT1}) {
        EXPECT_FLOAT_EQ(lightScalar(l, GL_CONSTANT_ATTENUATION), 2);
        EXPECT_FLOAT_EQ(lightScalar(l, GL_LINEAR_ATTENUATION), 0.5f);
        EXPECT_FLOAT_EQ(lightScalar(l, GL_QUADRATIC_ATTENUATION), 0.25f);
        EXPECT_TRUE(glIsEnabled(l));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneGl, LightsBeyondOpenGLsLimitAreLeftOut) {
    GLint maxLights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    ASSERT_GE(maxLights, 8);
    Scene s;
    // Each light's x is its index, which tells later which light landed in which slot. With a
    // limit of 8, twelve lights are added and the last slot must hold x = 7, not one of the
    // surplus 8 to 11.
    for (int i = 0; i < maxLights + 4; ++i)
        s.addLight(pointLight({double(i), 0, 0}, {0.1 * (i % 10), 0, 0}));
    applyLightsAndFog(s);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); // no invalid light numbers were used
    const GLenum last = GLenum(GL_LIGHT0 + maxLights - 1);
    EXPECT_TRUE(glIsEnabled(last));
    expectFloats(lightValue(last, GL_POSITION), {float(maxLights - 1), 0, 0, 1});
}

TEST_F(SceneGl, HugeValuesReachOpenGLSaturated) {
    Scene s;
    // 1e300 is far beyond the largest float, about 3.4e38, and converting such a double directly
    // is undefined in C++. The checks ask for a huge value of the right sign, not for an exact
    // one.
    s.addLight(pointLight({1e300, -1e300, 0}, {1e300, 0, 0}));
    applyLightsAndFog(s);
    const Floats p = lightValue(GL_LIGHT0, GL_POSITION);
    EXPECT_GT(p[0], 1e38f);
    EXPECT_LT(p[1], -1e38f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneGl, FogOnlyWhenStartDiffersFromEnd) {
    glDisable(GL_FOG);
    // Values that the scene does not contain: if they are still there after the call, a scene
    // without fog has left OpenGL's fog settings alone.
    glFogf(GL_FOG_START, 7);
    glFogf(GL_FOG_END, 9);
    glFogi(GL_FOG_MODE, GL_EXP);
    Scene s; // fog 0 to 0
    applyLightsAndFog(s);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    float start = 0, end = 0;
    GLint mode = 0;
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 9);
    EXPECT_EQ(mode, GL_EXP);

    // Linear fog divides by end minus start, here 8 - 2 = 6. Equal distances would divide by zero,
    // which is why they can stand for no fog.
    s.fog = {2, 8, ColorRGB(0.5, 0.25, 0.75)};
    applyLightsAndFog(s);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 8);
    EXPECT_EQ(mode, GL_LINEAR);
    expectFloats(glFloats(GL_FOG_COLOR), {0.5f, 0.25f, 0.75f, 1});
    GLint hint = 0;
    glGetIntegerv(GL_FOG_HINT, &hint);
    EXPECT_EQ(hint, GL_DONT_CARE);
}

TEST_F(SceneGl, DrawObjectsClearsToTheBackgroundAndDrawsEachObject) {
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    Scene s;
    s.background = ColorRGB(0, 1, 0);
    auto ball = std::make_unique<Sphere>();
    // At half size the ball covers the window's centre but not pixel (2, 2), so one frame shows
    // both the object and the background.
    ball->transformation = scalingMatrix(0.5, 0.5, 0.5);
    ball->material.emissive = ColorRGB(1, 0, 0); // red whatever the lights
    ball->material.ambient = ball->material.diffuse = ColorRGB(0, 0, 0);
    s.addObject(std::move(ball));
    // Emission counts only while lighting is on; without it the current colour would be drawn
    // instead.
    glEnable(GL_LIGHTING);
    const float noAmbient[4] = {0, 0, 0, 1};
    // The light model may still hold another test's ambient colour, so it is set to black here.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, noAmbient);
    // Without the depth test the result does not depend on what the depth buffer holds.
    glDisable(GL_DEPTH_TEST);

    drawObjects(s, true, glPainter());

    expectFloats(glFloats(GL_COLOR_CLEAR_VALUE), {0, 1, 0, 1});
    const auto centre = pixel(w / 2, h / 2), corner = pixel(2, 2);
    // The bounds leave five levels of 255 for rounding in the colour calculation.
    EXPECT_GE(centre[0], 250);
    EXPECT_LE(centre[1], 5);
    EXPECT_LE(corner[0], 5);
    EXPECT_GE(corner[1], 250);
}

TEST_F(SceneGl, ExtentsAreDrawnWhiteOnlyWhenShown) {
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    glEnable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    // Hidden comes first, with a scene of its own for each round. The materials checked are those
    // the last drawing left in OpenGL.
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        Scene s;
        s.background = ColorRGB(0, 0, 0);
        s.showExtents = shown;
        auto probe = std::make_unique<ExtentOnly>();
        probe->material.diffuse = ColorRGB(0.2, 0.4, 0.6);
        probe->makeExtent();
        s.addObject(std::move(probe));

        drawObjects(s, false, glPainter());

        const auto centre = pixel(w / 2, h / 2);
        if (shown) {
            // An exact match is possible because the white is pure emission: ambient, diffuse and
            // specular are black, so neither lights nor normals change it.
            EXPECT_EQ(centre, (std::array<unsigned char, 3>{255, 255, 255}));
            // The current colour is white as well, which is what would show with lighting off.
            expectFloats(glFloats(GL_CURRENT_COLOR), {1, 1, 1, 1});
            expectFloats(material(GL_EMISSION), {1, 1, 1, 1});
            expectFloats(material(GL_AMBIENT), {0, 0, 0, 1});
            expectFloats(material(GL_DIFFUSE), {0, 0, 0, 1});
            expectFloats(material(GL_SPECULAR), {0, 0, 0, 1});
            // Shininess ranges from 0 to 128, so -1 reveals a query that wrote nothing.
            float shininess = -1;
            glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
            EXPECT_EQ(shininess, 0);
        } else {
            EXPECT_EQ(centre, (std::array<unsigned char, 3>{0, 0, 0}));
            expectFloats(material(GL_DIFFUSE), {0.2f, 0.4f, 0.6f, 1}); // the object's own
        }
    }
}
