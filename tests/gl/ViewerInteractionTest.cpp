// The viewer as an interactive ray tracer, through its own operations: coarse-to-fine passes
// that end in the direct picture, workers that count the rays of one thread, picking, the
// camera as statements, reading the scene again, the mouse.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "gl/GlTestApp.h"
#include "math/Random.h"
#include "math/ScalarFunctions.h"
#include "scene/SceneTestSupport.h"
#include "support/TestSupport.h"
#include "trace/BlockTracer.h"
#include "trace/CameraStatements.h"
#include "trace/PixelPick.h"
#include "trace/RandomScene.h"
#include "trace/TraceCanvas.h"

using testsupport::captureStdout;
using testsupport::TempDir;

namespace {

// A ball on a floor under a light: quick to trace at any block size.
const char* const BALL_ON_FLOOR =
    "LIGHT 3 5 4 1 1 1\n"
    "PUSH TRANSLATE 0 -1.2 0 SCALE 3 0.1 3 DIFFUSE 0.3 0.8 0.3 CUBE POP\n"
    "DIFFUSE 0.9 0.3 0.2 REFLECTIVITY 0.3\n"
    "DEF ball { SPHERE }\n"
    "USE ball !\n";

// The viewer, restarted on a scene file of its own.
void restartOn(GlTestApp& app, const std::string& file) {
    // The name has to be set before restart(), which reads the scene file. What loading prints is
    // captured to keep it out of a test's own output.
    app.sceneFileName = file;
    captureStdout([&] { app.restart(); });
}

// The RGB bytes of a picture (the alpha a window may not keep aside).
std::vector<unsigned char> rgb(const RGBApixmap& p) {
    std::vector<unsigned char> out;
    for (int i = 0; i < p.getNumRows() * p.getNumCols(); ++i) {
        const RGBA& c = p.getPixels()[i];
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    return out;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::uint64_t reportedRays(const std::string& output) {
    // Takes the last report in the output. 13 is the length of the label searched for, and stoull
    // stops at the first character after the digits. Without a report the result is 0.
    const std::size_t at = output.rfind("#rays shot : ");
    return at == std::string::npos ? 0 : std::stoull(output.substr(at + 13));
}

// The rays one direct run of the scene takes at a block size.
std::uint64_t raysOfRun(const Scene& scene, const Camera& camera, TraceOptions o, int blockSize,
                        const ParallelPlan* plan, const RandomState& start) {
    // The options are a copy, so the caller's block size stays as it is.
    o.blockSize = blockSize;
    // Each run starts from the given random state, because the number of rays can depend on the
    // random numbers drawn. This also overwrites the global sequence, so a caller that needs it
    // must save it first.
    setRandomState(start);
    std::array<Ray, 9> rays;
    TraceCanvas canvas(320, 240);
    BlockTracer tracer(scene, camera, rays);
    tracer.run(320, 240, o, canvas, plan);
    return tracer.getRayCount();
}

// Does by hand what GLUT's idle callback would do. It returns only if idle() brings the passes to
// an end.
void finishPasses(GlTestApp& app) {
    while (app.isRefining()) app.idle();
}

double distance(const Point3D& a, const Point3D& b) {
    return (a - b).length();
}

} // namespace

TEST(ViewerCoarseToFine, EndsInThePictureOfADirectRun) {
    // Jittered rays, soft shadows, glossy balls, motion blur: every pass draws random numbers,
    // from the one sequence and from the blocks' own.
    GlTestApp& app = glTestApp();
    // One thread and several must both give the picture of their own direct run.
    for (int threads : {1, 4}) {
        app.restart();
        tracetest::buildRandomScene(app.scene);
        app.setThreads(threads);
        app.rayTracing = true;
        app.blockSize = 2;
        app.antiAliasing = true;
        app.jitterSamples = true;
        app.shadowMode = 2;
        app.bundleSize = 4;

        seedRandom(5);
        // The state is saved before the direct run so that the refined run can start from the same
        // random numbers. Without that, jitter and soft shadows would differ between the two
        // pictures.
        const RandomState start = getRandomState();
        const std::string direct = captureStdout([&] { app.display(); });
        // Copied now, since the refined run draws into the same tracedPicture.
        const std::vector<unsigned char> picture = rgb(app.tracedPicture);
        const std::uint64_t directRays = app.getRayCount();

        setRandomState(start);
        app.coarseToFine = true;
        // display() traces the first pass and returns with the sequence still open; the remaining
        // passes come from idle().
        const std::string passes = captureStdout([&] {
            app.display();
            EXPECT_TRUE(app.isRefining());
            finishPasses(app);
        });
        EXPECT_TRUE(rgb(app.tracedPicture) == picture) << threads << " threads";
        EXPECT_TRUE(rgb(app.presentedFrame) == picture) << "the window shows it";
        // One report, for the rays of all four passes.
        EXPECT_EQ(count(passes, "Render-time ("), 1) << passes;
        // With a final block size of 2 the passes use 16, 8, 4 and 2. The last one shoots the rays
        // of the direct run, so the three coarser ones are added to directRays.
        std::uint64_t expected = directRays;
        // Each of these runs begins at the same random state, so the sum fits only if each pass of
        // the viewer does so as well.
        for (int size : {16, 8, 4})
            expected += raysOfRun(app.scene, app.getCamera(), app.traceOptions(), size,
                                  app.tracePlan(), start);
        EXPECT_EQ(reportedRays(passes), expected) << threads << " threads\n" << passes;
        EXPECT_EQ(app.getRayCount(), expected);
        EXPECT_EQ(reportedRays(direct), directRays);
    }
}

TEST(ViewerCoarseToFine, TheSequenceAfterItIsThatOfADirectRun) {
    GlTestApp& app = glTestApp();
    app.restart();
    tracetest::buildRandomScene(app.scene);
    app.rayTracing = true;
    app.blockSize = 4;
    app.jitterSamples = true;
    app.antiAliasing = true;
    seedRandom(8);
    captureStdout([&] { app.display(); });
    // One more number drawn shows where the sequence stands after the frame. The coarser passes,
    // 16 and 8 before the final 4, must not move it on, or whatever draws random numbers next
    // would depend on how the picture was refined.
    const double afterDirect = randomUnit();
    seedRandom(8);
    app.coarseToFine = true;
    captureStdout([&] {
        app.display();
        finishPasses(app);
    });
    // Exact equality is right here: equal generator states give the same double.
    EXPECT_EQ(randomUnit(), afterDirect);
}

TEST(ViewerCoarseToFine, ACameraMoveStartsAgainAtTheCoarsePass) {
    TempDir dir;
    GlTestApp& app = glTestApp();
    restartOn(app, dir.write("ball.sdl", BALL_ON_FLOOR));
    app.setThreads(3);
    app.rayTracing = true;
    app.coarseToFine = true;
    app.blockSize = 1;
    // A failed ASSERT in this lambda leaves the lambda, not the test, so the checks after it still
    // run.
    const std::string out = captureStdout([&] {
        app.display();
        ASSERT_TRUE(app.isRefining());
        EXPECT_EQ(app.passIndex, 1u) << "the coarse pass is done, the next one under way";
        while (app.isRefining() && app.passIndex < 3) app.idle();
        // Block sizes 16, 8, 4, 2 and 1. Stopping at index 3 leaves the sequence unfinished when
        // the camera moves.
        ASSERT_TRUE(app.isRefining()) << "block 1 has five passes";
        app.special(GLUT_KEY_F2, 0, 0); // the eye moves, a redisplay is asked for
        app.display();                  // which GLUT then gives
        EXPECT_TRUE(app.isRefining());
        // Index 1 again instead of 3 or more: the new camera's coarse pass is done and the old
        // progress is dropped.
        EXPECT_EQ(app.passIndex, 1u);
        finishPasses(app);
    });
    // The report belongs to the end of a complete sequence, so the run cut short by the move must
    // add none.
    EXPECT_EQ(count(out, "Render-time ("), 1) << "the abandoned sequence reports nothing\n" << out;
    const std::vector<unsigned char> refined = rgb(app.tracedPicture);
    // A direct run with the moved camera is the reference. Any block left over from the old camera
    // would make the pictures differ.
    app.coarseToFine = false;
    captureStdout([&] { app.display(); });
    EXPECT_TRUE(rgb(app.tracedPicture) == refined) << "the picture of the new camera";
}

TEST(ViewerThreads, WorkersShootTheRaysOfOneThread) {
    TempDir dir;
    GlTestApp& app = glTestApp();
    const std::string file = dir.write("ball.sdl", BALL_ON_FLOOR);
    std::uint64_t one = 0;
    std::vector<unsigned char> onePicture;
    // 1 has to come first: its ray count and picture are what the other rounds are compared with.
    for (int threads : {1, 2, 8}) {
        restartOn(app, file);
        app.setThreads(threads);
        app.rayTracing = true;
        app.blockSize = 2;
        const std::string out = captureStdout([&] { app.display(); });
        if (threads == 1) {
            one = reportedRays(out);
            onePicture = rgb(app.tracedPicture);
            // At block size 2 the 320 x 240 window has 160 x 120 = 19200 blocks. The bound lies
            // just below that and guards against comparing runs that traced next to nothing.
            EXPECT_GT(one, 19000u);
            continue;
        }
        EXPECT_EQ(reportedRays(out), one) << threads;
        EXPECT_TRUE(rgb(app.tracedPicture) == onePicture) << threads;
    }
}

TEST(ViewerPick, PrintsTheTreeOfThePixelAndDrawsItUntilSpace) {
    TempDir dir;
    GlTestApp& app = glTestApp();
    restartOn(app, dir.write("ball.sdl", BALL_ON_FLOOR));
    app.setThreads(2);
    app.rayTracing = true;
    captureStdout([&] { app.display(); });
    app.present();
    const std::vector<unsigned char> traced = rgb(app.tracedPicture);
    // The counter is noted so that the checks can tell drawing over the finished picture from
    // asking for a new frame, which would trace it again.
    const std::uint64_t requests = app.redisplayRequests;

    const std::string out = captureStdout([&] { app.pickAt(170, 100); });
    // The same pick made without the viewer. It needs the viewer's options and the seed of its
    // plan to follow the same rays.
    const PixelPick expected = pickPixel(app.scene, app.getCamera(), 320, 240, app.traceOptions(),
                                         app.plan.seed, 170, 100);
    EXPECT_EQ(out, expected.text);
    EXPECT_NE(out.find("hits SPHERE ("), std::string::npos) << out;
    EXPECT_NE(out.find(":5, DEF ball)"), std::string::npos) << out;
    EXPECT_FALSE(app.pickedLines.empty());
    // Drawn over the finished picture at once, without tracing it again.
    EXPECT_EQ(app.redisplayRequests, requests);
    // The lines are in the presented frame only; tracedPicture stays clean, which is how the space
    // key can restore the window without tracing.
    EXPECT_FALSE(rgb(app.presentedFrame) == traced);

    app.keyboard(' ', 0, 0);
    EXPECT_TRUE(app.pickedLines.empty());
    EXPECT_TRUE(rgb(app.presentedFrame) == traced);
    EXPECT_EQ(app.redisplayRequests, requests);

    // Without ray tracing the lines come with the next frame.
    app.rayTracing = false;
    captureStdout([&] { app.pickAt(170, 100); });
    // There is no traced picture to draw over in this mode, so the pick asks for exactly one new
    // frame.
    EXPECT_EQ(app.redisplayRequests, requests + 1);
    // A pick in the black frame prints so and leaves nothing to draw.
    EXPECT_EQ(captureStdout([&] { app.pickAt(2, 2); }),
              "Pixel (2, 2) lies in the black frame: no ray is traced there.\n");
    // The lines of the pick before are gone too, so no old tree stays on show.
    EXPECT_TRUE(app.pickedLines.empty());
}

TEST(ViewerCamera, PrintedStatementsAreTheCameraTakenOn) {
    GlTestApp& app = glTestApp();
    app.restart();
    std::string printed;
    // Starts as true so that the false expected below must come from printCamera().
    bool changed = true;
    printed = captureStdout([&] { changed = app.printCamera(); });
    EXPECT_FALSE(changed) << "the start camera is exactly what its statements give";
    EXPECT_EQ(printed, cameraAsStatements(app.getCamera(), 320, 240, 8).text);

    app.special(GLUT_KEY_LEFT, 0, 0);
    app.special(GLUT_KEY_UP, 0, 0);
    app.special(GLUT_KEY_F8, 0, 0);
    // A copy, because printCamera() below replaces the viewer's camera with the one its statements
    // describe.
    const Camera flown = app.getCamera();
    const CameraStatements s = cameraAsStatements(flown, 320, 240, 8);
    printed = captureStdout([&] { app.printCamera(); });
    EXPECT_EQ(printed, s.text);
    Camera expected = flown;
    // Takes the same path as the viewer, from the statements' vectors through setCamera(), so the
    // axes compared below must be equal to the last bit.
    expected.setCamera(s.eye, s.viewPoint, s.up);
    const Camera& now = app.getCamera();
    EXPECT_TRUE(now.n.x == expected.n.x && now.n.y == expected.n.y && now.n.z == expected.n.z &&
                now.u.x == expected.u.x && now.v.y == expected.v.y);
    // Against the camera before printing a small difference is allowed. For unit vectors, a cosine
    // within 1e-12 of 1 means an angle of at most about 1.4e-6 radians.
    EXPECT_NEAR(now.n.dot(flown.n), 1, 1e-12);
    EXPECT_FALSE(captureStdout([&] { changed = app.printCamera(); }).empty());
    // Taking on the printed camera must settle at once. If it did not, each printing would shift
    // the view a little further.
    EXPECT_FALSE(changed) << "printed again, the camera stays";
    // What OpenGL holds is the camera taken on.
    double m[16], gl[16];
    now.modelViewMatrix(m);
    glGetDoublev(GL_MODELVIEW_MATRIX, gl);
    // The tolerance is wide because OpenGL may keep its matrices in single precision.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(gl[i], m[i], 1e-6) << i;
}

TEST(ViewerCamera, ZeroPutsTheCameraBackWhereTheSceneStartedIt) {
    TempDir dir;
    GlTestApp& app = glTestApp();
    restartOn(app, dir.write("view.sdl", "EYEPOINT 1 1 6 VIEWANGLE 30\n"));
    const Camera start = app.getCamera();
    app.special(GLUT_KEY_F2, 0, 0);
    app.special(GLUT_KEY_LEFT, 0, 0);
    app.keyboard('V', 0, 0);
    // Makes sure that the keys did move the camera; otherwise the checks after 0 would pass
    // without it doing anything.
    ASSERT_NE(app.getEye().x, start.eye.x);
    const std::uint64_t requests = app.redisplayRequests;
    app.keyboard('0', 0, 0);
    const Camera& now = app.getCamera();
    EXPECT_EQ(now.eye.x, 1);
    EXPECT_EQ(now.eye.z, 6);
    EXPECT_EQ(now.viewAngle, 30);
    // Exact comparison: going back must restore the start camera itself, not undo the moves one by
    // one and gather rounding errors.
    EXPECT_TRUE(now.u.x == start.u.x && now.v.y == start.v.y && now.n.z == start.n.z);
    // The window on the view plane is compared as well, since restoring the eye and the axes alone
    // could leave a changed projection behind.
    EXPECT_EQ(now.shapeWindow.left, start.shapeWindow.left);
    EXPECT_GT(app.redisplayRequests, requests);
}

TEST(ViewerReload, QReadsTheSceneAgainAndKeepsTheCameraAndAFailedReadKeepsTheScene) {
    TempDir dir;
    GlTestApp& app = glTestApp();
    const std::string file = dir.write("scene.sdl", "SPHERE\n");
    restartOn(app, file);
    ASSERT_EQ(app.scene.objects.size(), 1u);
    // Moves the eye off its start position, so that a camera kept by the reload can be told from
    // one set anew.
    app.special(GLUT_KEY_F2, 0, 0);
    const Point3D eye = app.getEye();

    // The new file names its own eye point at z = 9. The reload must take the objects but not this
    // camera, until 0 is pressed at the end.
    dir.write("scene.sdl", "EYEPOINT 0 0 9 SPHERE CUBE\n");
    std::uint64_t requests = app.redisplayRequests;
    std::string out = captureStdout([&] { app.keyboard('Q', 0, 0); });
    EXPECT_EQ(out, "Loading SDL-file [" + file + "]...\n  -> 2 geometric objects loaded for [" +
                       file + "].\n");
    EXPECT_EQ(app.scene.objects.size(), 2u);
    EXPECT_EQ(app.getEye().x, eye.x);
    EXPECT_EQ(app.getEye().z, eye.z);
    EXPECT_EQ(app.redisplayRequests, requests + 1);

    dir.write("scene.sdl", "SPHERE CUBE CUBE\nCUBOID\n");
    requests = app.redisplayRequests;
    out = captureStdout([&] { app.keyboard('Q', 0, 0); });
    EXPECT_NE(out.find("Scene::getGeometricObject() -> unknown keyword [CUBOID] at line #2."),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("SceneViewerApp::reloadScene() -> the scene on show is kept, its file "
                       "was not read cleanly [" +
                       file + "]."),
              std::string::npos)
        << out;
    EXPECT_EQ(app.scene.objects.size(), 2u);
    EXPECT_EQ(app.redisplayRequests, requests) << "nothing new to show";

    // The x in 1x breaks a number, a different kind of error from the unknown keyword. It too must
    // end in a false result with the old scene kept.
    dir.write("scene.sdl", "SPHERE TRANSLATE 1 1x 0\n");
    out = captureStdout([&] { EXPECT_FALSE(app.reloadScene()); });
    EXPECT_NE(out.find("bum chars in double"), std::string::npos) << "and the viewer goes on";
    EXPECT_EQ(app.scene.objects.size(), 2u);

    // 0 now takes the camera of the file as it was last read.
    app.keyboard('0', 0, 0);
    // 9 comes from the second version of the file, the last one read without an error. The two
    // failed reads left the start camera alone.
    EXPECT_EQ(app.getEye().z, 9);
}

TEST(ViewerReload, WatchingReadsTheSceneWhenAFileItNamesChanges) {
    TempDir dir;
    GlTestApp& app = glTestApp();
    dir.write("part.sdl", "CUBE\n");
    // Set before the restart, so that watching is already on when the scene and the file it
    // includes are read.
    app.watchFiles = true;
    restartOn(app, dir.write("scene.sdl",
                             "INCLUDE " + scenetest::relativeName(dir, "part.sdl") + " SPHERE\n"));
    ASSERT_EQ(app.scene.objects.size(), 2u);
    // Nothing changed: idling reads nothing.
    const auto quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    // Idles for 1.2 seconds, so that checks for changed files get time to happen, and expects no
    // output: a reload would print its loading message.
    EXPECT_EQ(captureStdout([&] {
                  while (std::chrono::steady_clock::now() < quiet) app.idle();
              }),
              "");
    dir.write("part.sdl", "CUBE CUBE\n");
    const auto latest = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The deadline of 20 seconds ends the loop if the change goes unnoticed, and the test then
    // fails instead of hanging. Three objects are the sphere and the two cubes now in part.sdl.
    const std::string out = captureStdout([&] {
        while (app.scene.objects.size() != 3 && std::chrono::steady_clock::now() < latest)
            app.idle();
    });
    EXPECT_EQ(app.scene.objects.size(), 3u) << out;
    EXPECT_EQ(count(out, "Loading SDL-file ["), 2) << "the scene and the file it includes";
    // The viewer is shared with the other tests, so watching is switched off again.
    app.watchFiles = false;
}

TEST(ViewerMouse, AClickPicksADragOrbitsOrMovesTheCamera) {
    GlTestApp& app = glTestApp();
    app.restart();
    const Point3D look = app.getLook();
    const double start = distance(app.getEye(), look);

    // Held without moving beyond two pixels, released: a click.
    std::string out = captureStdout([&] {
        app.mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 150);
        // Two pixels across and one down, still within the tolerance for a click.
        app.motion(102, 151);
        app.mouse(GLUT_LEFT_BUTTON, GLUT_UP, 102, 151);
    });
    // rfind with position 0 asks whether the output begins with this text. The pixel named is the
    // one where the button was released, not where it was pressed.
    EXPECT_EQ(out.rfind("Ray tree of pixel (102, 151): ", 0), 0u) << out;
    // The small movement during the click must not have turned the camera.
    EXPECT_EQ(app.getEye().x, 0);

    // Left, 20 pixels to the right: 10 degrees about the up vector, the eye going left.
    out = captureStdout([&] {
        app.mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
        app.motion(110, 100);
        // The two motions add up: 10 pixels each at half a degree per pixel give 5 + 5 degrees.
        app.motion(120, 100);
        app.mouse(GLUT_LEFT_BUTTON, GLUT_UP, 120, 100);
    });
    EXPECT_TRUE(out.empty()) << "a drag picks nothing";
    const double a = degToRad(-10);
    // The eye starts 3 in front of the look point at height 2. Turned by -10 degrees it stands at
    // x = 3 sin(-10) = -0.52 and z = 3 cos(-10) = 2.95, with its height unchanged.
    EXPECT_NEAR(app.getEye().x, 3 * std::sin(a), 1e-12);
    EXPECT_NEAR(app.getEye().y, 2, 1e-12);
    EXPECT_NEAR(app.getEye().z, 3 * std::cos(a), 1e-12);
    EXPECT_EQ(app.getLook().x, look.x);

    // Down: the eye rises about the look point, never over the top.
    const double y = app.getEye().y;
    app.mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    app.motion(100, 110);
    EXPECT_GT(app.getEye().y, y);
    EXPECT_NEAR(distance(app.getEye(), look), start, 1e-12);
    // Fifty moves of 40 pixels, 2000 in all, keep pushing the eye upward long after it has reached
    // its limit.
    for (int i = 0; i < 50; ++i) app.motion(100, 110 + 40 * (i + 1));
    app.mouse(GLUT_LEFT_BUTTON, GLUT_UP, 100, 2110);
    Vector3D offset = app.getEye() - look;
    // The quotient is the cosine of the angle between the up vector and the direction to the eye.
    // Less than cos 0.99 degrees means the eye stays more than 0.99 degrees from the vertical,
    // where the view would have no defined up direction.
    EXPECT_LT(offset.dot(Vector3D(0, 1, 0)) / offset.length(), std::cos(degToRad(0.99)));
    // The tolerance is wider than before because fifty more rotations have added their rounding
    // errors.
    EXPECT_NEAR(distance(app.getEye(), look), start, 1e-9);

    // Right, 50 pixels down: e^0.5 times as far; back up: as before.
    app.mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 200, 100);
    app.motion(200, 150);
    // Each pixel multiplies the distance by e^0.01, so 50 pixels give e^0.5, about 1.65. As a
    // factor it can be undone by the same way back and the distance never reaches zero.
    EXPECT_NEAR(distance(app.getEye(), look), start * std::exp(0.5), 1e-9);
    // The other button while one is held changes nothing.
    app.mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 200, 150);
    app.mouse(GLUT_LEFT_BUTTON, GLUT_UP, 200, 150);
    EXPECT_EQ(app.heldButton, GLUT_RIGHT_BUTTON);
    // Moves the 50 pixels back up. This counts only if the left button's press and release did not
    // end the right button's drag.
    app.motion(200, 100);
    app.mouse(GLUT_RIGHT_BUTTON, GLUT_UP, 200, 100);
    EXPECT_NEAR(distance(app.getEye(), look), start, 1e-9);
    // -1 stands for no button held, the state in which the next press can start a click or a drag.
    EXPECT_EQ(app.heldButton, -1);
}
