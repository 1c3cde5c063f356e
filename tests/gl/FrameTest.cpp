// The window, the camera's matrices and the viewport, read back from OpenGL.
#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "gl/GlTestApp.h"
#include "image/RGBApixmap.h"
#include "math/ScalarFunctions.h"
#include "support/TestSupport.h"

namespace {

using Matrix = GlMatrix;

GLint glInteger(GLenum which) {
    GLint v = 0;
    glGetIntegerv(which, &v);
    return v;
}

// OpenGL keeps its matrices in single precision.
constexpr double FLOAT_TOL = 1e-6;

void expectMatrix(const Matrix& actual, const Matrix& expected) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], FLOAT_TOL * std::max(1.0, std::abs(expected[i])))
            << "element " << i;
}

// What OpenGL itself builds for a projection: the oracle for our own matrices.
template <class F> Matrix projectionBuiltBy(F&& build) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    build();
    const Matrix m = glMatrix(GL_PROJECTION_MATRIX);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return m;
}

// Clip coordinates (x/w, y/w) of a point through a column-major matrix.
std::array<double, 3> project(const Matrix& m, double x, double y, double z) {
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    return {cx / cw, cy / cw, cz / cw};
}

class Frame : public testing::Test {
protected:
    void SetUp() override { app.restart(); }
    GlTestApp& app = glTestApp();
};

TEST_F(Frame, InitWindowOpensTheRequestedWindow) {
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 320);
    EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), 240);
    EXPECT_EQ(app.getWindowWidth(), 320);
    EXPECT_EQ(app.getWindowHeight(), 240);
    EXPECT_GT(glInteger(GL_ACCUM_RED_BITS), 0);
    EXPECT_GT(glInteger(GL_DEPTH_BITS), 0);
    GLboolean doubleBuffer = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_TRUE(doubleBuffer);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_EQ(glInteger(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
    EXPECT_EQ(app.title, "sdlview gl tests");
    EXPECT_FALSE(app.fullScreen);
    EXPECT_FALSE(app.accumAntiAliasing);
    EXPECT_TRUE(app.textureLinear);
    EXPECT_FALSE(app.textureDecal);
    EXPECT_EQ(app.penPosition, Point3D(0, 0, 0));
    EXPECT_EQ(app.penAngle, 0);
    EXPECT_EQ(app.snapshotCount, 0);
    EXPECT_EQ(app.getWorldWindow(), Rect2D(0, 240, 320, 0));
    EXPECT_EQ(app.getViewport(), Rect2D(0, 240, 320, 0));
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[1], 0);
    EXPECT_EQ(vp[2], 320);
    EXPECT_EQ(vp[3], 240);
}

struct WindowCase {
    const char* name;
    int width, height;
    bool doubleBuffered, depthBuffered;
};

// Opens a second window with initWindow and reports on standard error what differs from the
// request; the number of differences.
int differencesOfASecondWindow(GlTestApp& app, const WindowCase& k, const std::string& snapshot) {
    int differences = 0;
    const auto expect = [&](bool ok, const std::string& what) {
        if (!ok) std::cerr << k.name << ": " << what << std::endl;
        differences += !ok;
    };
    app.initWindow(0, 0, k.width, k.height, "second window", k.doubleBuffered, k.depthBuffered);
    // GLUT wants a display callback for every window it shows.
    app.setDisplayFunc([] { glTestApp().renderFrame(); });
    app.setReshapeFunc([](int width, int height) { glTestApp().reshape(width, height); });
    processGlutEvents();
    const int w = k.width == -1 ? glutGet(GLUT_SCREEN_WIDTH) - 7 : k.width;
    const int h = k.height == -1 ? glutGet(GLUT_SCREEN_HEIGHT) - 60 : k.height;
    expect(app.getWindowWidth() == w && app.getWindowHeight() == h, "the frame's size");
    expect(glutGet(GLUT_WINDOW_WIDTH) == w && glutGet(GLUT_WINDOW_HEIGHT) == h, "window size");
    expect(app.title == "second window", "title");
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    expect(vp[0] == 0 && vp[1] == 0 && vp[2] == w && vp[3] == h, "viewport");
    expect(app.getWorldWindow() == Rect2D(0, h, w, 0), "world window");
    GLboolean doubleBuffer = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffer);
    expect(bool(doubleBuffer) == k.doubleBuffered, "double buffering");
    expect(bool(glIsEnabled(GL_DEPTH_TEST)) == k.depthBuffered, "depth test");
    expect(bool(glIsEnabled(GL_NORMALIZE)) == k.depthBuffered, "normalisation of normals");
    expect(glInteger(GL_ACCUM_RED_BITS) > 0, "accumulation buffer");
    // A presented frame is what the window shows, and what a snapshot saves.
    app.scene.background = ColorRGB(0.2, 0.6, 0.4);
    app.renderFrame();
    app.saveSnapshot(snapshot);
    RGBApixmap pixmap;
    const bool loaded = pixmap.loadFromBMPFile(snapshot);
    expect(loaded && pixmap.getNumCols() == w && pixmap.getNumRows() == h, "snapshot size");
    if (loaded && w > 0 && h > 0) {
        const RGBA p = pixmap.getPixel(w / 2, h / 2);
        expect(std::abs(p.r - 51) <= 1 && std::abs(p.g - 153) <= 1 && std::abs(p.b - 102) <= 1,
               "snapshot colour");
    }
    return differences;
}

TEST_F(Frame, InitWindowOpensTheWindowItIsAskedFor) {
    const WindowCase cases[] = {
        {"screen size less the borders", -1, -1, true, true},
        {"single-buffered without depth", 200, 100, false, false},
    };
    testsupport::TempDir dir;
    for (const WindowCase& k : cases) {
        // In a child process: this process keeps its one window.
        EXPECT_EXIT(std::exit(differencesOfASecondWindow(app, k, dir.path() + "/window.bmp")),
                    testing::ExitedWithCode(0), "")
            << k.name;
    }
}

TEST_F(Frame, StepsAndModesAfterInit) {
    // The frame's defaults, with the viewer's slide step.
    EXPECT_EQ(app.slideStep, 0.1);
    EXPECT_EQ(app.rotationStep, 5);
    EXPECT_EQ(app.viewAngleStep, 5);
    EXPECT_EQ(app.aspectStep, 0.1);
    EXPECT_EQ(app.pathStep, 10);
    EXPECT_FALSE(app.continuous);
    EXPECT_FALSE(app.fly);
    EXPECT_TRUE(app.bankOnYaw);
    EXPECT_EQ(app.lastMotion, CameraMotion::None);
    EXPECT_EQ(app.cameraPath.count(), 0);
}

TEST_F(Frame, StepSettersRefuseNegativeSteps) {
    app.setSlideStep(-3);
    app.setRotationStep(-1);
    app.setViewAngleStep(-0.5);
    app.setAspectStep(-2);
    app.setPathStep(-7);
    EXPECT_EQ(app.slideStep, 0);
    EXPECT_EQ(app.rotationStep, 0);
    EXPECT_EQ(app.viewAngleStep, 0);
    EXPECT_EQ(app.aspectStep, 0);
    EXPECT_EQ(app.pathStep, 0);
    app.setSlideStep(2.5);
    EXPECT_EQ(app.getSlideStep(), 2.5);
}

TEST_F(Frame, ViewerInitSetsCameraAndShape) {
    EXPECT_EQ(app.getEye(), Point3D(0, 2, 3));
    EXPECT_EQ(app.getLook(), Point3D(0, 0, 0));
    EXPECT_EQ(app.getUp(), Vector3D(0, 1, 0));
    EXPECT_EQ(app.getViewAngle(), 45);
    EXPECT_DOUBLE_EQ(app.getAspectRatio(), 320.0 / 240.0);
    EXPECT_EQ(app.getNearDist(), 0.1);
    EXPECT_EQ(app.getFarDist(), 1000);
}

TEST_F(Frame, SetCameraLoadsTheLookAtMatrix) {
    struct Case {
        Point3D eye, look;
        Vector3D up;
    };
    const Case cases[] = {{{0, 2, 3}, {0, 0, 0}, {0, 1, 0}},
                          {{5, -1, 2}, {1, 1, 1}, {0, 0, 1}},
                          {{-3, 4, -8}, {2, 0, 5}, {0.3, 1, 0.2}}};
    for (const Case& k : cases) {
        glMatrixMode(GL_PROJECTION); // setCamera must select the model-view matrix itself
        app.setCamera(k.eye, k.look, k.up);
        EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        const Matrix actual = glMatrix(GL_MODELVIEW_MATRIX);
        glPushMatrix();
        glLoadIdentity();
        gluLookAt(k.eye.x, k.eye.y, k.eye.z, k.look.x, k.look.y, k.look.z, k.up.x, k.up.y, k.up.z);
        const Matrix expected = glMatrix(GL_MODELVIEW_MATRIX);
        glPopMatrix();
        expectMatrix(actual, expected);
    }
}

TEST_F(Frame, CameraMovesReloadTheModelView) {
    const struct {
        const char* name;
        std::function<void(GlTestApp&)> move;
    } rotations[] = {{"roll", [](GlTestApp& a) { a.roll(30); }},
                     {"pitch", [](GlTestApp& a) { a.pitch(30); }},
                     {"yaw", [](GlTestApp& a) { a.yaw(30); }}};
    for (const auto& r : rotations) {
        SCOPED_TRACE(r.name);
        app.setCamera({0, 2, 3}, {0, 0, 0}, {0, 1, 0});
        glMatrixMode(GL_PROJECTION);
        r.move(app);
        EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        Matrix expected;
        app.getCamera().modelViewMatrix(expected.data());
        expectMatrix(glMatrix(GL_MODELVIEW_MATRIX), expected);
        EXPECT_EQ(app.getLook(), Point3D(0, 0, 0));
        EXPECT_EQ(app.getEye(), Point3D(0, 2, 3));
    }
    app.setCamera({0, 2, 3}, {0, 0, 0}, {0, 1, 0});
    app.slide(1, 0, 0);
    // The eye moved right, so the origin appears one unit to the left.
    const auto origin = project(glMatrix(GL_MODELVIEW_MATRIX), 0, 0, 0);
    EXPECT_NEAR(origin[0], -1, FLOAT_TOL);
    EXPECT_EQ(app.getLook(), Point3D(0, 0, 0));
}

TEST_F(Frame, SetShapeLoadsThePerspective) {
    struct Case {
        double angle, aspect, nearD, farD, storedAngle;
    };
    const Case cases[] = {{45, 4.0 / 3.0, 0.1, 1000, 45},
                          {90, 1, 1, 10, 90},
                          {200, 2, 0.5, 50, 179},
                          {0.05, 1, 1, 2, 0.1}};
    for (const Case& k : cases) {
        app.setShape(k.angle, k.aspect, k.nearD, k.farD);
        EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        const double f = 1 / std::tan(degToRad(k.storedAngle) / 2);
        Matrix expected{};
        expected[0] = f / k.aspect;
        expected[5] = f;
        expected[10] = (k.farD + k.nearD) / (k.nearD - k.farD);
        expected[11] = -1;
        expected[14] = 2 * k.farD * k.nearD / (k.nearD - k.farD);
        expectMatrix(glMatrix(GL_PROJECTION_MATRIX), expected);
        EXPECT_EQ(app.getViewAngle(), k.storedAngle);
    }
}

TEST_F(Frame, SetFrustumLoadsTheStandardFrustum) {
    struct Case {
        double l, t, r, b, nearD, farD;
    };
    const Case cases[] = {{-1, 1, 1, -1, 1, 10}, {-2, 0.5, 1, -1.5, 0.25, 100}, {0, 2, 3, 1, 2, 3}};
    for (const Case& k : cases) {
        glMatrixMode(GL_MODELVIEW);
        app.setFrustum(k.l, k.t, k.r, k.b, k.nearD, k.farD);
        EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        const Matrix actual = glMatrix(GL_PROJECTION_MATRIX);
        expectMatrix(actual,
                     projectionBuiltBy([&] { glFrustum(k.l, k.r, k.b, k.t, k.nearD, k.farD); }));
        EXPECT_NEAR(app.getAspectRatio(), (k.r - k.l) / (k.t - k.b), 1e-12);
        EXPECT_EQ(app.getShapeLeft(), k.l);
        EXPECT_EQ(app.getShapeTop(), k.t);
    }
    app.setFrustum(-1, 1, 1, -1, 1, 10);
    EXPECT_NEAR(app.getViewAngle(), 90, 1e-9);
}

TEST_F(Frame, SetParallelIsThePlainOrthographicBox) {
    app.setParallel(-4, 3, 5, -2, 1, 20);
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_PROJECTION);
    const Matrix actual = glMatrix(GL_PROJECTION_MATRIX);
    expectMatrix(actual, projectionBuiltBy([] { glOrtho(-4, 5, -2, 3, 1, 20); }));
    EXPECT_EQ(app.getNearDist(), 1);
    EXPECT_EQ(app.getFarDist(), 20);
    EXPECT_EQ(app.getShapeLeft(), -4);
    EXPECT_EQ(app.getShapeTop(), 3);
}

TEST_F(Frame, SetObliqueProjectsAlongItsDirection) {
    struct Case {
        Vector3D d;
    };
    const Case cases[] = {{{1, 0, 1}}, {{0.5, -2, 3}}, {{-1, 1, -0.5}}};
    for (const Case& k : cases) {
        app.setOblique(k.d, -4, 3, 5, -2, 1, 20);
        EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_PROJECTION);
        const Matrix m = glMatrix(GL_PROJECTION_MATRIX);
        // All points of a line along d land on the same place of the picture.
        const Point3D p(0.5, -0.25, -3);
        for (double t : {0.5, 2.0, -1.5}) {
            const Point3D q = p + k.d * t;
            const auto a = project(m, p.x, p.y, p.z), b = project(m, q.x, q.y, q.z);
            EXPECT_NEAR(a[0], b[0], FLOAT_TOL);
            EXPECT_NEAR(a[1], b[1], FLOAT_TOL);
            EXPECT_NE(a[2], b[2]);
        }
        // The plane z = 0 shows as in the plain box.
        const auto c = project(m, 5, 3, 0);
        EXPECT_NEAR(c[0], 1, FLOAT_TOL);
        EXPECT_NEAR(c[1], 1, FLOAT_TOL);
    }
    // A direction without z adds no shear.
    app.setOblique({1, 1, 0}, -4, 3, 5, -2, 1, 20);
    expectMatrix(glMatrix(GL_PROJECTION_MATRIX),
                 projectionBuiltBy([] { glOrtho(-4, 5, -2, 3, 1, 20); }));
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(Frame, SetWindowMapsTheWorldWindowOntoTheViewport) {
    struct Case {
        double l, t, r, b, aspect;
    };
    const Case cases[] = {{0, 240, 320, 0, 320.0 / 240.0}, {-2, 1, 2, -1, 2}, {5, 3, 6, 3, 1}};
    for (const Case& k : cases) {
        app.setWindow(k.l, k.t, k.r, k.b);
        EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(app.getWorldWindow(), Rect2D(k.l, k.t, k.r, k.b));
        EXPECT_DOUBLE_EQ(app.getWorldAspect(), k.aspect);
        if (k.t == k.b) continue; // no projection for an empty window
        const Matrix m = glMatrix(GL_PROJECTION_MATRIX);
        const auto lowerLeft = project(m, k.l, k.b, 0), upperRight = project(m, k.r, k.t, 0);
        EXPECT_NEAR(lowerLeft[0], -1, FLOAT_TOL);
        EXPECT_NEAR(lowerLeft[1], -1, FLOAT_TOL);
        EXPECT_NEAR(upperRight[0], 1, FLOAT_TOL);
        EXPECT_NEAR(upperRight[1], 1, FLOAT_TOL);
    }
}

TEST_F(Frame, SetViewportPlacesTheLowerLeftCorner) {
    app.setViewport(10, 200, 110, 50);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 10);
    EXPECT_EQ(vp[1], 50);
    EXPECT_EQ(vp[2], 100);
    EXPECT_EQ(vp[3], 150);
    EXPECT_EQ(app.getViewport(), Rect2D(10, 200, 110, 50));
}

TEST_F(Frame, ReshapeKeepsTheWorldAspect) {
    struct Case {
        int width, height;
        double worldAspect;
        int viewportWidth, viewportHeight;
    };
    const Case cases[] = {
        {400, 200, 4.0 / 3.0, 266, 200}, // wider than the world: full height
        {200, 400, 4.0 / 3.0, 200, 150}, // taller: full width
        {300, 300, 1, 300, 300},
        {640, 480, 4.0 / 3.0, 640, 480},
    };
    for (const Case& k : cases) {
        app.setWindow(0, 3, 3 * k.worldAspect, 0);
        app.reshape(k.width, k.height);
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        EXPECT_EQ(vp[0], 0);
        EXPECT_EQ(vp[1], 0);
        EXPECT_EQ(vp[2], k.viewportWidth) << k.width << "x" << k.height;
        EXPECT_EQ(vp[3], k.viewportHeight) << k.width << "x" << k.height;
        EXPECT_EQ(app.getWindowWidth(), k.width);
        EXPECT_EQ(app.getWindowHeight(), k.height);
    }
}

TEST_F(Frame, ReshapeLeavesTheProjectionAlone) {
    const Matrix before = glMatrix(GL_PROJECTION_MATRIX);
    app.reshape(400, 200);
    expectMatrix(glMatrix(GL_PROJECTION_MATRIX), before);
}

TEST_F(Frame, ReshapeWithADegenerateWorldWindowStaysInRange) {
    // Top below bottom by a hair: an aspect of -1e300, and a viewport width beyond any int.
    app.setWindow(0, 0, 1, 1e-300);
    app.reshape(400, 200);
    EXPECT_EQ(app.getWindowWidth(), 400);
    EXPECT_EQ(app.getViewport().right, -2147483648.0);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_GE(vp[2], 0);
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(Frame, SceneCameraReachesOpenGL) {
    app.scene.viewAngle = 90;
    app.scene.viewAngleSet = true;
    app.scene.eyePoint = {0, 0, 7};
    app.scene.eyePointSet = true;
    app.applySceneCamera();
    EXPECT_EQ(app.getViewAngle(), 90);
    EXPECT_EQ(app.getEye(), Point3D(0, 0, 7));
    EXPECT_EQ(app.getLook(), Point3D(0, 0, 0));
    const Matrix p = glMatrix(GL_PROJECTION_MATRIX);
    EXPECT_NEAR(p[5], 1, FLOAT_TOL); // 1 / tan(45 degrees)
    const Matrix mv = glMatrix(GL_MODELVIEW_MATRIX);
    EXPECT_NEAR(mv[14], -7, FLOAT_TOL);
}

TEST_F(Frame, CameraPathMovesTheEyeInOpenGL) {
    testsupport::TempDir dir;
    app.loadCameraPath(dir.write("path.txt", "2\n0 0 0\n10 0 0\n"));
    app.setPathStep(4);
    app.setCamera({0, 2, 3}, {0, 0, -10}, {0, 1, 0});
    for (double x : {0.0, 4.0, 8.0}) {
        ASSERT_TRUE(app.followCameraPath());
        EXPECT_NEAR(app.getEye().x, x, 1e-12);
        EXPECT_EQ(app.getLook(), Point3D(0, 0, -10));
        // The eye is the origin of camera space.
        const auto eye = project(glMatrix(GL_MODELVIEW_MATRIX), x, 0, 0);
        EXPECT_NEAR(eye[0], 0, FLOAT_TOL);
        EXPECT_NEAR(eye[1], 0, FLOAT_TOL);
        EXPECT_NEAR(eye[2], 0, FLOAT_TOL);
    }
    EXPECT_FALSE(app.followCameraPath());
    EXPECT_NEAR(app.getEye().x, 8, 1e-12);

    app.loadCameraPath(dir.write("one.txt", "1\n3 3 3\n"));
    EXPECT_FALSE(app.followCameraPath());
    app.loadCameraPath(dir.write("short.txt", "9\n0 0 0\n0 0 0\n0 5 0\n"));
    ASSERT_TRUE(app.followCameraPath());
    EXPECT_EQ(app.getEye(), Point3D(0, 0, 0));
    ASSERT_TRUE(app.followCameraPath());
    EXPECT_EQ(app.getEye(), Point3D(0, 4, 0));
}

} // namespace
