// Every key of the frame and of the viewer, the special keys and idle motion, with the
// redisplays they request.
#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "gl/GlTestApp.h"
#include "support/TestSupport.h"

namespace {

// The value starts at 0 because glGetIntegerv writes nothing when it raises an error, so a
// rejected enum reads as 0 and not as an indeterminate number.
GLint glInteger(GLenum which) {
    GLint v = 0;
    glGetIntegerv(which, &v);
    return v;
}

// The eye and the three axes may differ by 1e-12, since rounding depends on the order of the
// arithmetic. The look point and the up vector are compared with ==, so a motion that alters them
// must do so just as the expected camera did.
void expectSameCamera(const Camera& actual, const Camera& expected) {
    const double tol = 1e-12;
    EXPECT_NEAR(actual.eye.x, expected.eye.x, tol);
    EXPECT_NEAR(actual.eye.y, expected.eye.y, tol);
    EXPECT_NEAR(actual.eye.z, expected.eye.z, tol);
    // Pointers let one loop compare the three axes; in a failure message axis 0 is u, 1 is v and 2
    // is n.
    const Vector3D* a[3] = {&actual.u, &actual.v, &actual.n};
    const Vector3D* e[3] = {&expected.u, &expected.v, &expected.n};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i]->x, e[i]->x, tol) << "axis " << i;
        EXPECT_NEAR(a[i]->y, e[i]->y, tol) << "axis " << i;
        EXPECT_NEAR(a[i]->z, e[i]->z, tol) << "axis " << i;
    }
    EXPECT_EQ(actual.look, expected.look);
    EXPECT_EQ(actual.up, expected.up);
}

// Fixture on the one application of the process. Its helpers call the input handlers directly, not
// through GLUT events, so the state can be checked as soon as they return; each helper returns
// whether a redisplay was requested meanwhile.
class Keys : public testing::Test {
protected:
    // Tests that run in the same process share the application, so without this restart each would
    // begin with the keys pressed by the one before.
    void SetUp() override { app.restart(); }

    // Whether the action asked for at least one redisplay.
    bool redisplays(const std::function<void()>& action) {
        // The counter is compared with its value just before the action and not with zero, because
        // a test may press several keys and the count goes on growing between restarts.
        const auto before = app.redisplayRequests;
        action();
        return app.redisplayRequests > before;
    }
    bool press(unsigned char key) {
        return redisplays([&] { app.keyboard(key, 0, 0); });
    }
    bool pressSpecial(int key) {
        return redisplays([&] { app.special(key, 0, 0); });
    }
    bool idle() {
        return redisplays([&] { app.idle(); });
    }

    // Bound when the fixture is constructed, which is inside RUN_ALL_TESTS and so after main has
    // created the application.
    GlTestApp& app = glTestApp();
};

// --- keys of the frame ---

struct KeyCase {
    // Becomes the last part of the test name, where GoogleTest accepts only letters, digits and
    // underscores and wants no duplicates. That is why '~' is listed as "unknownKey".
    const char* name;
    unsigned char key;
    // May be null, which means that the state after restart() is the starting point. The check
    // below has no such test before its call, so every row must supply one.
    std::function<void(GlTestApp&)> prepare;
    std::function<void(GlTestApp&)> check;
    // Compared for equality, so a row with false also fails if the key requests a redisplay it
    // does not need.
    bool redisplay;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; otherwise it would
// print the bytes of the struct.
void PrintTo(const KeyCase& k, std::ostream* os) {
    *os << k.name;
}

// Adds the table row to the common fixture; SetUp is inherited, so restart() has run before a
// row's prepare.
class FrameKey : public Keys, public testing::WithParamInterface<KeyCase> {};

TEST_P(FrameKey, ChangesItsStateAndRedisplaysAsDocumented) {
    const KeyCase& k = GetParam();
    // Runs before press() reads the counter, so redisplays requested by the preparation are not
    // credited to the key.
    if (k.prepare) k.prepare(app);
    EXPECT_EQ(press(k.key), k.redisplay);
    k.check(app);
}

// Sets all four values of the view volume, so that a row can show that its key changes one of them
// and leaves the other three alone.
void shape(GlTestApp& a, double angle, double aspect, double nearD, double farD) {
    a.setShape(angle, aspect, nearD, farD);
}

// Checks the shape twice: as the application reports it and as it arrived in OpenGL's projection
// matrix.
void expectShape(GlTestApp& a, double angle, double aspect, double nearD, double farD) {
    EXPECT_NEAR(a.getViewAngle(), angle, 1e-12);
    EXPECT_NEAR(a.getAspectRatio(), aspect, 1e-12);
    EXPECT_NEAR(a.getNearDist(), nearD, 1e-12);
    EXPECT_NEAR(a.getFarDist(), farD, 1e-12);
    // The change reached OpenGL's projection: element 5 is 1 / tan(angle / 2).
    double m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    // angle * pi / 360 is half the angle in radians. For 40 degrees and aspect 1.5, f = 1 / tan(20
    // degrees) = 2.747, so m[5] should be 2.747 and m[0] 2.747 / 1.5 = 1.832.
    const double f = 1 / std::tan(angle * M_PI / 360);
    EXPECT_NEAR(m[5], f, 1e-6 * f); // OpenGL keeps single precision
    EXPECT_NEAR(m[0], f / aspect, 1e-6 * f / aspect);
    // A key that left the projection matrix selected would make the next model-view load overwrite
    // the projection.
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
}

const KeyCase frameKeys[] = {
    {"v", 'v', [](GlTestApp& a) { shape(a, 45, 1.5, 1, 100); },
     [](GlTestApp& a) { expectShape(a, 40, 1.5, 1, 100); }, true},
    {"V", 'V', [](GlTestApp& a) { shape(a, 45, 1.5, 1, 100); },
     [](GlTestApp& a) { expectShape(a, 50, 1.5, 1, 100); }, true},
    {"v_clamped", 'v', [](GlTestApp& a) { shape(a, 3, 1.5, 1, 100); },
     [](GlTestApp& a) { expectShape(a, 0.1, 1.5, 1, 100); }, true},
    {"V_clamped", 'V', [](GlTestApp& a) { shape(a, 178, 1.5, 1, 100); },
     [](GlTestApp& a) { expectShape(a, 179, 1.5, 1, 100); }, true},
    {"a", 'a', [](GlTestApp& a) { shape(a, 45, 1.5, 1, 100); },
     [](GlTestApp& a) { expectShape(a, 45, 1.4, 1, 100); }, true},
    {"A", 'A', [](GlTestApp& a) { shape(a, 45, 1.5, 1, 100); },
     [](GlTestApp& a) { expectShape(a, 45, 1.6, 1, 100); }, true},
    {"n", 'n', [](GlTestApp& a) { shape(a, 45, 1.5, 1, 100); },
     [](GlTestApp& a) { expectShape(a, 45, 1.5, 0.9, 100); }, true},
    {"n_floor", 'n', [](GlTestApp& a) { shape(a, 45, 1.5, 0.05, 100); },
     [](GlTestApp& a) { expectShape(a, 45, 1.5, 0.001, 100); }, true},
    {"N", 'N', [](GlTestApp& a) { shape(a, 45, 1.5, 1, 100); },
     [](GlTestApp& a) { expectShape(a, 45, 1.5, 1.1, 100); }, true},
    {"f", 'f', [](GlTestApp& a) { shape(a, 45, 1.5, 1, 100); },
     [](GlTestApp& a) { expectShape(a, 45, 1.5, 1, 99.9); }, true},
    {"f_nearFarPlane", 'f', [](GlTestApp& a) { shape(a, 45, 1.5, 0.1, 0.15); },
     [](GlTestApp& a) { expectShape(a, 45, 1.5, 0.1, 0.2); }, true},
    {"F", 'F', [](GlTestApp& a) { shape(a, 45, 1.5, 1, 100); },
     [](GlTestApp& a) { expectShape(a, 45, 1.5, 1, 100.1); }, true},
    {"l", 'l', [](GlTestApp&) { glEnable(GL_LIGHTING); },
     [](GlTestApp&) { EXPECT_FALSE(glIsEnabled(GL_LIGHTING)); }, true},
    {"L", 'L', [](GlTestApp&) { glDisable(GL_LIGHTING); },
     [](GlTestApp&) { EXPECT_TRUE(glIsEnabled(GL_LIGHTING)); }, true},
    {"s", 's', [](GlTestApp&) { glShadeModel(GL_SMOOTH); },
     [](GlTestApp&) { EXPECT_EQ(glInteger(GL_SHADE_MODEL), GL_FLAT); }, true},
    {"S", 'S', [](GlTestApp&) { glShadeModel(GL_FLAT); },
     [](GlTestApp&) { EXPECT_EQ(glInteger(GL_SHADE_MODEL), GL_SMOOTH); }, true},
    {"E", 'E', nullptr,
     [](GlTestApp& a) {
         EXPECT_TRUE(a.accumAntiAliasing);
         EXPECT_EQ(a.jitterCount, 4);
         EXPECT_EQ(a.jitterScale, 0.4);
     },
     true},
    {"e", 'e', [](GlTestApp& a) { a.setAntiAliasing(0.4, 2); },
     [](GlTestApp& a) {
         EXPECT_FALSE(a.accumAntiAliasing);
         EXPECT_EQ(a.jitterCount, 4); // the table stays
     },
     true},
    {"M", 'M',
     [](GlTestApp& a) {
         a.continuousOn();
         // Set after continuousOn(), so that nothing the call does to the recorded motion can undo
         // it. The row then starts with everything that 'M' has to clear.
         a.lastMotion = CameraMotion::PitchUp;
     },
     [](GlTestApp& a) {
         EXPECT_TRUE(a.fly);
         // Flying and continuous motion exclude each other: switching the first on switches the
         // second off and forgets the recorded motion.
         EXPECT_FALSE(a.continuous);
         EXPECT_EQ(a.lastMotion, CameraMotion::None);
     },
     true},
    {"m", 'm', [](GlTestApp& a) { a.flyOn(); }, [](GlTestApp& a) { EXPECT_FALSE(a.fly); }, true},
    {"C", 'C', [](GlTestApp& a) { a.lastMotion = CameraMotion::RollLeft; },
     [](GlTestApp& a) {
         EXPECT_TRUE(a.continuous);
         // With the motion forgotten, idle() has nothing to repeat until the next special key
         // records one.
         EXPECT_EQ(a.lastMotion, CameraMotion::None);
     },
     true},
    {"c", 'c',
     [](GlTestApp& a) {
         a.continuousOn();
         a.lastMotion = CameraMotion::RollLeft;
     },
     [](GlTestApp& a) {
         EXPECT_FALSE(a.continuous);
         EXPECT_EQ(a.lastMotion, CameraMotion::None);
     },
     true},
    {"C_whileFlying", 'C',
     [](GlTestApp& a) {
         a.flyOn();
         a.lastMotion = CameraMotion::RollLeft;
     },
     [](GlTestApp& a) {
         EXPECT_FALSE(a.continuous);
         // The motion is still there, which shows that the key was ignored while flying, and not
         // carried out and then undone. The redisplay is requested all the same.
         EXPECT_EQ(a.lastMotion, CameraMotion::RollLeft);
     },
     true},
    {"c_whileFlying", 'c',
     [](GlTestApp& a) {
         a.continuousOn();
         a.fly = true; // as if flying had started without switching continuous off
         a.lastMotion = CameraMotion::RollLeft;
     },
     [](GlTestApp& a) {
         EXPECT_TRUE(a.continuous);
         EXPECT_EQ(a.lastMotion, CameraMotion::RollLeft);
     },
     true},
    {"z", 'z',
     [](GlTestApp& a) {
         a.setSlideStep(10);
         a.setRotationStep(5);
     },
     [](GlTestApp& a) {
         // Exact comparison is fine here, since halving and doubling these numbers loses nothing
         // in binary. No redisplay is expected, because the steps matter only for the next motion.
         EXPECT_EQ(a.slideStep, 5);
         EXPECT_EQ(a.rotationStep, 2.5);
     },
     false},
    {"Z", 'Z',
     [](GlTestApp& a) {
         a.setSlideStep(10);
         a.setRotationStep(5);
     },
     [](GlTestApp& a) {
         EXPECT_EQ(a.slideStep, 20);
         EXPECT_EQ(a.rotationStep, 10);
     },
     false},
    {"y", 'y', nullptr, [](GlTestApp& a) { EXPECT_FALSE(a.bankOnYaw); }, false},
    {"Y", 'Y', [](GlTestApp& a) { a.bankingOff(); }, [](GlTestApp& a) { EXPECT_TRUE(a.bankOnYaw); },
     false},
    {"unknownKey", '~', nullptr,
     [](GlTestApp& a) {
         // These are the eye and the angle that restart() leaves, so an unassigned key changes
         // neither, though it still requests a redisplay.
         EXPECT_EQ(a.getEye(), Point3D(0, 2, 3));
         EXPECT_EQ(a.getViewAngle(), 45);
     },
     true},
};

// Makes one test per row, with names such as
// Table/FrameKey.ChangesItsStateAndRedisplaysAsDocumented/v_clamped, so that a single key can be
// selected with a filter.
INSTANTIATE_TEST_SUITE_P(Table, FrameKey, testing::ValuesIn(frameKeys),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

// The factor applies to the current step and not to the initial one: 10 becomes 5 and then 2.5,
// and 5 becomes 2.5 and then 1.25.
TEST_F(Keys, ZTwiceQuartersTheSteps) {
    app.setSlideStep(10);
    app.setRotationStep(5);
    EXPECT_FALSE(press('z'));
    EXPECT_FALSE(press('z'));
    EXPECT_EQ(app.slideStep, 2.5);
    EXPECT_EQ(app.rotationStep, 1.25);
}

TEST_F(Keys, SnapshotKeysCountAndDoNotRedisplay) {
    testsupport::TempDir dir;
    char previous[4096];
    // If the path does not fit the buffer, the test stops here, before the directory has been
    // changed and could no longer be restored.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // The results are kept in locals and checked only after the return to the old directory, so
    // that no check stands between the two changes of directory.
    const bool redisplayT = press('T');
    const bool redisplayt = press('t');
    const int count = app.snapshotCount;
    // The working directory belongs to the whole process, and SCENE_FILE is a relative path: a
    // later restart() in the same process would not find it from the temporary directory.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_FALSE(redisplayT);
    EXPECT_FALSE(redisplayt);
    EXPECT_EQ(count, 2);
}

TEST_F(Keys, EscapeEndsTheProgramWithStatusZero) {
    // 27 is the ASCII code of Escape. The handler runs in a child process, so the exit ends the
    // child while this process and its window go on.
    EXPECT_EXIT(app.keyboard(27, 0, 0), testing::ExitedWithCode(0), "");
}

TEST_F(Keys, FullScreenIsEnteredOnceAndLeftToTheSavedGeometry) {
    // Position values set by hand, so that the saved geometry can be told from wherever the window
    // manager really put the window.
    app.windowX = 20;
    app.windowY = 30;
    EXPECT_TRUE(press('X'));
    EXPECT_TRUE(app.fullScreen);
    EXPECT_EQ(app.savedGeometry, (std::array<int, 4>{20, 30, 320, 240}));
    // Let the window system carry it out; the reshape updates the size.
    for (int i = 0; i < 200 && app.getWindowWidth() == 320; ++i) {
        processGlutEvents(1);
        // The X server answers asynchronously, so the loop polls every 10 ms, up to 200 times or
        // about two seconds, and ends early once the width has changed.
        usleep(10000);
    }
    EXPECT_EQ(app.getWindowWidth(), glutGet(GLUT_SCREEN_WIDTH));

    app.windowX = 99; // a second X must not save the full-screen geometry
    EXPECT_TRUE(press('X'));
    EXPECT_EQ(app.savedGeometry, (std::array<int, 4>{20, 30, 320, 240}));

    EXPECT_TRUE(press('x'));
    EXPECT_FALSE(app.fullScreen);
    // The application's own fields are restored at once, before the window system has shrunk the
    // window, so they can be checked without waiting.
    EXPECT_EQ(app.windowX, 20);
    EXPECT_EQ(app.windowY, 30);
    EXPECT_EQ(app.getWindowWidth(), 320);
    EXPECT_EQ(app.getWindowHeight(), 240);
    // Asks GLUT for the width and not the application, whose field already says 320 and would end
    // the loop before the real window had changed.
    for (int i = 0; i < 200 && glutGet(GLUT_WINDOW_WIDTH) != 320; ++i) {
        processGlutEvents(1);
        usleep(10000);
    }
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 320);
    EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), 240);

    // Leaving when not in full screen changes nothing.
    app.windowX = 5;
    EXPECT_TRUE(press('x'));
    // Restoring the saved geometry again would have put 20 here.
    EXPECT_EQ(app.windowX, 5);
}

// --- keys of the viewer ---

struct ViewerCase {
    const char* name;
    // Starts from the state after restart(). An "off" row first presses the "on" key where the
    // option is off by default, as in "Rr"; otherwise it would pass even if the key did nothing.
    const char* keys; // pressed in order
    std::function<void(GlTestApp&)> check;
};

void PrintTo(const ViewerCase& k, std::ostream* os) {
    *os << k.name;
}

class ViewerKey : public Keys, public testing::WithParamInterface<ViewerCase> {};

TEST_P(ViewerKey, SetsItsOptionAndRedisplays) {
    const ViewerCase& k = GetParam();
    // Each key in the sequence must request a redisplay, also one that no longer changes anything,
    // such as the fourth and fifth '-' at block size 1.
    for (const char* c = k.keys; *c; ++c) EXPECT_TRUE(press(*c)) << "key " << *c;
    k.check(app);
    // The camera is not the viewer keys' business.
    EXPECT_EQ(app.getEye(), Point3D(0, 2, 3));
}

const ViewerCase viewerKeys[] = {
    {"plus", "+", [](GlTestApp& a) { EXPECT_EQ(a.blockSize, 16); }},
    {"minus", "-", [](GlTestApp& a) { EXPECT_EQ(a.blockSize, 4); }},
    {"minusToOne", "---", [](GlTestApp& a) { EXPECT_EQ(a.blockSize, 1); }},
    {"minusStaysAtOne", "-----", [](GlTestApp& a) { EXPECT_EQ(a.blockSize, 1); }},
    {"R", "R", [](GlTestApp& a) { EXPECT_TRUE(a.rayTracing); }},
    {"r", "Rr", [](GlTestApp& a) { EXPECT_FALSE(a.rayTracing); }},
    {"d", "d", [](GlTestApp& a) { EXPECT_FALSE(a.shadows); }},
    {"D", "dD", [](GlTestApp& a) { EXPECT_TRUE(a.shadows); }},
    {"H", "H", [](GlTestApp& a) { EXPECT_EQ(a.shadowMode, 2); }},
    {"h", "Hh", [](GlTestApp& a) { EXPECT_EQ(a.shadowMode, 1); }},
    {"B", "B",
     [](GlTestApp& a) {
         // One key sets two fields together: mode 2 goes with a bundle of 30, mode 1 with a bundle
         // of 10.
         EXPECT_EQ(a.antiAliasingMode, 2);
         EXPECT_EQ(a.bundleSize, 30);
     }},
    {"b", "Bb",
     [](GlTestApp& a) {
         EXPECT_EQ(a.antiAliasingMode, 1);
         EXPECT_EQ(a.bundleSize, 10);
     }},
    {"U", "U", [](GlTestApp& a) { EXPECT_TRUE(a.antiAliasing); }},
    {"u", "Uu", [](GlTestApp& a) { EXPECT_FALSE(a.antiAliasing); }},
    {"G", "G", [](GlTestApp& a) { EXPECT_TRUE(a.jitterSamples); }},
    {"g", "Gg", [](GlTestApp& a) { EXPECT_FALSE(a.jitterSamples); }},
    {"I", "I", [](GlTestApp& a) { EXPECT_TRUE(a.normalizeIntensity); }},
    {"i", "Ii", [](GlTestApp& a) { EXPECT_FALSE(a.normalizeIntensity); }},
    {"P", "P", [](GlTestApp& a) { EXPECT_NEAR(a.intensityTarget, 1.2, 1e-12); }},
    {"p", "p", [](GlTestApp& a) { EXPECT_NEAR(a.intensityTarget, 1.0, 1e-12); }},
    {"pTwelveTimes", "pppppppppppp", [](GlTestApp& a) { EXPECT_EQ(a.intensityTarget, 0.1); }},
    {"pFloorThenP", "ppppppppppppP",
     [](GlTestApp& a) { EXPECT_NEAR(a.intensityTarget, 0.2, 1e-12); }},
    {"K", "K", [](GlTestApp& a) { EXPECT_TRUE(a.showEye); }},
    {"k", "Kk", [](GlTestApp& a) { EXPECT_FALSE(a.showEye); }},
    {"W", "W", [](GlTestApp& a) { EXPECT_TRUE(a.showNormals); }},
    {"w", "Ww", [](GlTestApp& a) { EXPECT_FALSE(a.showNormals); }},
    {"J", "J", [](GlTestApp& a) { EXPECT_TRUE(a.showRays); }},
    {"j", "Jj", [](GlTestApp& a) { EXPECT_FALSE(a.showRays); }},
};

INSTANTIATE_TEST_SUITE_P(Table, ViewerKey, testing::ValuesIn(viewerKeys),
                         [](const testing::TestParamInfo<ViewerCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Keys, PlusStopsDoublingBeforeTheBlockSizeOverflows) {
    // Thirty doublings of 8 would leave the range of int.
    int previous = app.blockSize;
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(press('+'));
        // Equality is allowed, since the size stops growing at some point; a drop would mean that
        // it had wrapped round. The assertion ends the test at the first such press.
        ASSERT_GE(app.blockSize, previous) << "press " << i + 1;
        previous = app.blockSize;
    }
    // Still far beyond any window, and the block arithmetic of a run has room for it.
    EXPECT_GE(app.blockSize, 1 << 20);
    // 2LL makes the sum 64 bits wide, so the check itself cannot overflow. Among powers of two,
    // 2^29 still passes, while 2^30 doubled is already 2^31 and too large for int.
    EXPECT_LE(2LL * app.blockSize + 1 + 100000, std::numeric_limits<int>::max());
    const int largest = app.blockSize;
    EXPECT_TRUE(press('-'));
    // The stop must leave a size from which '-' halves as usual, so the way back down still works.
    EXPECT_EQ(app.blockSize, largest / 2);
}

TEST_F(Keys, ROffAndIOffPutTheSceneLightsBackIntoOpenGL) {
    Light light;
    light.position = {1, 2, 3};
    light.colour = ColorRGB(0.25, 0.5, 0.75);
    // restart() has loaded the scene again, and the test relies on this light being the one that
    // goes to GL_LIGHT0.
    app.scene.addLight(light);
    struct Case {
        unsigned char key;
        bool applies;
    };
    // The cases share one application and run in this order, so 'r' and 'i' are pressed while
    // their options are already off and must put the lights back even then.
    const Case cases[] = {{'r', true}, {'i', true}, {'R', false}, {'I', false}, {'d', false}};
    for (const Case& k : cases) {
        // Spoils the light before every key, both its switch and its colour, so that a result left
        // by the previous case cannot pass for the work of this one.
        glDisable(GL_LIGHT0);
        const float dark[4] = {0.1f, 0.1f, 0.1f, 1};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, dark);
        EXPECT_TRUE(press(k.key));
        float diffuse[4] = {};
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        EXPECT_EQ(bool(glIsEnabled(GL_LIGHT0)), k.applies) << k.key;
        // Index 1 is green: 0.5 comes from the scene's light, 0.1 is the dark value set above and
        // must survive the keys that do not apply the lights.
        EXPECT_FLOAT_EQ(diffuse[1], k.applies ? 0.5f : 0.1f) << k.key;
    }
}

// The rows of viewerKeys count from these values. If a default changes here, rows such as "plus"
// (8 to 16) and "P" (1.1 to 1.2) must change with it.
TEST_F(Keys, ViewerOptionsAfterInit) {
    EXPECT_EQ(app.sceneFileName, GlTestApp::SCENE_FILE);
    EXPECT_FALSE(app.rayTracing);
    EXPECT_EQ(app.blockSize, 8);
    EXPECT_TRUE(app.shadows);
    EXPECT_EQ(app.shadowMode, 1);
    EXPECT_EQ(app.bundleSize, 10);
    EXPECT_FALSE(app.antiAliasing);
    EXPECT_EQ(app.antiAliasingMode, 1);
    EXPECT_FALSE(app.jitterSamples);
    EXPECT_FALSE(app.normalizeIntensity);
    EXPECT_EQ(app.intensityTarget, 1.1);
    EXPECT_FALSE(app.showEye);
    EXPECT_FALSE(app.showNormals);
    EXPECT_FALSE(app.showRays);
}

// --- special keys ---

struct SpecialCase {
    const char* name;
    int key;
    // The motion that the key must leave in lastMotion, from which idle() repeats it in continuous
    // mode.
    CameraMotion motion;
    // Receives the rotation step r in degrees and the slide step s; a row leaves the one it does
    // not use unnamed.
    std::function<void(Camera&, double r, double s)> expected; // on a copy of the camera
};

void PrintTo(const SpecialCase& k, std::ostream* os) {
    *os << k.name;
}

// Shifts the eye along the world axes and keeps the look point, so the line of sight turns as
// well. This differs from slide(), which the rows for F7 to F12 use.
void eyeMove(Camera& c, double dx, double dy, double dz) {
    c.setCamera(Point3D(c.eye.x + dx, c.eye.y + dy, c.eye.z + dz), c.look, c.up);
}

// Kept apart from the function keys because these keys also work while flying.
const SpecialCase turnKeys[] = {
    {"left", GLUT_KEY_LEFT, CameraMotion::YawLeft,
     [](Camera& c, double r, double) {
         // Banking is on after restart(), so a yaw is followed by a roll of the same angle. The
         // order matters, since rotations about different axes do not commute.
         c.yaw(-r);
         c.roll(-r);
     }},
    {"right", GLUT_KEY_RIGHT, CameraMotion::YawRight,
     [](Camera& c, double r, double) {
         c.yaw(r);
         c.roll(r);
     }},
    {"up", GLUT_KEY_UP, CameraMotion::PitchUp, [](Camera& c, double r, double) { c.pitch(r); }},
    {"down", GLUT_KEY_DOWN, CameraMotion::PitchDown,
     [](Camera& c, double r, double) { c.pitch(-r); }},
    {"pageUp", GLUT_KEY_PAGE_UP, CameraMotion::RollLeft,
     [](Camera& c, double r, double) { c.roll(-r); }},
    {"pageDown", GLUT_KEY_PAGE_DOWN, CameraMotion::RollRight,
     [](Camera& c, double r, double) { c.roll(r); }},
};

// The odd keys go in the minus direction and the even ones in the plus direction: F1 to F6 move
// the eye along x, y and z, F7 to F12 slide the camera along its own u, v and n.
const SpecialCase functionKeys[] = {
    {"F1", GLUT_KEY_F1, CameraMotion::EyeXMinus,
     [](Camera& c, double, double s) { eyeMove(c, -s, 0, 0); }},
    {"F2", GLUT_KEY_F2, CameraMotion::EyeXPlus,
     [](Camera& c, double, double s) { eyeMove(c, s, 0, 0); }},
    {"F3", GLUT_KEY_F3, CameraMotion::EyeYMinus,
     [](Camera& c, double, double s) { eyeMove(c, 0, -s, 0); }},
    {"F4", GLUT_KEY_F4, CameraMotion::EyeYPlus,
     [](Camera& c, double, double s) { eyeMove(c, 0, s, 0); }},
    {"F5", GLUT_KEY_F5, CameraMotion::EyeZMinus,
     [](Camera& c, double, double s) { eyeMove(c, 0, 0, -s); }},
    {"F6", GLUT_KEY_F6, CameraMotion::EyeZPlus,
     [](Camera& c, double, double s) { eyeMove(c, 0, 0, s); }},
    {"F7", GLUT_KEY_F7, CameraMotion::SlideUMinus,
     [](Camera& c, double, double s) { c.slide(-s, 0, 0); }},
    {"F8", GLUT_KEY_F8, CameraMotion::SlideUPlus,
     [](Camera& c, double, double s) { c.slide(s, 0, 0); }},
    {"F9", GLUT_KEY_F9, CameraMotion::SlideVMinus,
     [](Camera& c, double, double s) { c.slide(0, -s, 0); }},
    {"F10", GLUT_KEY_F10, CameraMotion::SlideVPlus,
     [](Camera& c, double, double s) { c.slide(0, s, 0); }},
    {"F11", GLUT_KEY_F11, CameraMotion::SlideNMinus,
     [](Camera& c, double, double s) { c.slide(0, 0, -s); }},
    {"F12", GLUT_KEY_F12, CameraMotion::SlideNPlus,
     [](Camera& c, double, double s) { c.slide(0, 0, s); }},
};

// Tests written with TEST_F on this class have no table row and must not call GetParam(); those
// with a row use the two classes derived from it.
class SpecialKey : public Keys, public testing::WithParamInterface<SpecialCase> {
protected:
    void SetUp() override {
        // Must come first: restart() resets the camera and the steps, and would undo the settings
        // below.
        Keys::SetUp();
        // A camera whose frame is not aligned with the world axes.
        app.setCamera({1, 2, 3}, {-1, 0.5, 0}, {0.2, 1, 0});
        app.setSlideStep(0.7);
        // The tests repeat 11 and 0.7 as literals, so they must change together with these two.
        // The values differ, so that a mix-up of the two steps shows.
        app.setRotationStep(11);
    }
    void expectModelViewOfTheCamera() {
        double actual[16], expected[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, actual);
        app.getCamera().modelViewMatrix(expected);
        // The tolerance is much wider than for the camera itself, because OpenGL holds the matrix
        // in single precision.
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << i;
    }
};

// An instantiation belongs to one test suite, so each table needs a class of its own to be run
// with different tests.
class TurnKey : public SpecialKey {};
class FunctionKey : public SpecialKey {};

TEST_P(TurnKey, TurnsTheCameraAndRecordsTheMotion) {
    const SpecialCase& k = GetParam();
    // A copy taken before the key press; the row's function then turns the copy as the key should
    // turn the real camera.
    Camera expected = app.getCamera();
    k.expected(expected, 11, 0.7);
    EXPECT_TRUE(pressSpecial(k.key));
    expectSameCamera(app.getCamera(), expected);
    expectModelViewOfTheCamera();
    EXPECT_EQ(app.lastMotion, k.motion);
}

TEST_P(TurnKey, TurnsAlsoWhileFlying) {
    const SpecialCase& k = GetParam();
    app.flyOn();
    Camera expected = app.getCamera();
    k.expected(expected, 11, 0.7);
    EXPECT_TRUE(pressSpecial(k.key));
    expectSameCamera(app.getCamera(), expected);
    // The turn is recorded as the last motion even though flying, and not this motion, drives
    // idle().
    EXPECT_EQ(app.lastMotion, k.motion);
}

TEST_P(TurnKey, RepeatsInContinuousMode) {
    const SpecialCase& k = GetParam();
    app.continuousOn();
    pressSpecial(k.key);
    // Copied after the key press, which has already turned the camera once. The two idle calls
    // must therefore add two turns: for the up key that is 22 degrees beyond the first 11.
    Camera expected = app.getCamera();
    k.expected(expected, 11, 0.7);
    k.expected(expected, 11, 0.7);
    EXPECT_TRUE(idle());
    EXPECT_TRUE(idle());
    expectSameCamera(app.getCamera(), expected);
    expectModelViewOfTheCamera();
}

INSTANTIATE_TEST_SUITE_P(Table, TurnKey, testing::ValuesIn(turnKeys),
                         [](const testing::TestParamInfo<SpecialCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(FunctionKey, MovesTheCameraAndRecordsTheMotion) {
    const SpecialCase& k = GetParam();
    Camera expected = app.getCamera();
    k.expected(expected, 11, 0.7);
    EXPECT_TRUE(pressSpecial(k.key));
    expectSameCamera(app.getCamera(), expected);
    expectModelViewOfTheCamera();
    EXPECT_EQ(app.lastMotion, k.motion);
}

TEST_P(FunctionKey, DoesNothingWhileFlyingButRedisplays) {
    const SpecialCase& k = GetParam();
    app.flyOn();
    // No function key records PitchUp, so finding it unchanged shows that the key recorded
    // nothing.
    app.lastMotion = CameraMotion::PitchUp;
    const Camera before = app.getCamera();
    EXPECT_TRUE(pressSpecial(k.key));
    expectSameCamera(app.getCamera(), before);
    EXPECT_EQ(app.lastMotion, CameraMotion::PitchUp);
}

TEST_P(FunctionKey, RepeatsInContinuousMode) {
    const SpecialCase& k = GetParam();
    app.continuousOn();
    pressSpecial(k.key);
    // The press has made the first move already, so one idle call accounts for exactly one more
    // step.
    Camera expected = app.getCamera();
    k.expected(expected, 11, 0.7);
    EXPECT_TRUE(idle());
    expectSameCamera(app.getCamera(), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionKey, testing::ValuesIn(functionKeys),
                         [](const testing::TestParamInfo<SpecialCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SpecialKey, YawWithoutBankingDoesNotRoll) {
    app.bankingOff();
    Camera expected = app.getCamera();
    // Only the yaw is expected; with banking on, the same key would also roll by -11.
    expected.yaw(-11);
    pressSpecial(GLUT_KEY_LEFT);
    expectSameCamera(app.getCamera(), expected);
}

TEST_F(SpecialKey, ContinuousModeUsesTheCurrentSteps) {
    app.continuousOn();
    pressSpecial(GLUT_KEY_F8);
    EXPECT_FALSE(press('z')); // halves the slide step to 0.35
    Camera expected = app.getCamera();
    // The press moved by 0.7 and the repeat moves by 0.35: what is recorded is the kind of motion,
    // and its size is read from the step at each repeat.
    expected.slide(0.35, 0, 0);
    EXPECT_TRUE(idle());
    expectSameCamera(app.getCamera(), expected);
}

TEST_F(SpecialKey, ModifierKeysChangeNothingAndDoNotRedisplay) {
    const int modifiers[] = {GLUT_KEY_SHIFT_L, GLUT_KEY_SHIFT_R, GLUT_KEY_CTRL_L,
                             GLUT_KEY_CTRL_R,  GLUT_KEY_ALT_L,   GLUT_KEY_ALT_R,
                             GLUT_KEY_SUPER_L, GLUT_KEY_SUPER_R};
    // With a motion recorded and repeating, a modifier has something to disturb. freeglut reports
    // modifier keys as special keys, so a Shift pressed for a capital letter arrives here too.
    app.continuousOn();
    pressSpecial(GLUT_KEY_UP);
    const Camera before = app.getCamera();
    for (int key : modifiers) {
        EXPECT_FALSE(pressSpecial(key)) << key;
        expectSameCamera(app.getCamera(), before);
        EXPECT_EQ(app.lastMotion, CameraMotion::PitchUp) << key;
    }
}

TEST_F(SpecialKey, OtherSpecialKeysOnlyRedisplay) {
    app.lastMotion = CameraMotion::RollRight;
    const Camera before = app.getCamera();
    for (int key : {GLUT_KEY_HOME, GLUT_KEY_END, GLUT_KEY_INSERT, GLUT_KEY_NUM_LOCK,
                    GLUT_KEY_DELETE, 0, 13, 500}) {
        // Unlike the modifiers, these keys do request a redisplay. The last codes in the list, 0,
        // 13 and 500, have no row in either table.
        EXPECT_TRUE(pressSpecial(key)) << key;
        expectSameCamera(app.getCamera(), before);
        EXPECT_EQ(app.lastMotion, CameraMotion::RollRight) << key;
    }
}

// --- idle ---

TEST_F(SpecialKey, IdleFliesForwardAlongTheLineOfSight) {
    app.flyOn();
    Camera expected = app.getCamera();
    // The camera looks along its negative n axis, so flying forward is a slide of minus one slide
    // step along n.
    expected.slide(0, 0, -0.7);
    EXPECT_TRUE(idle());
    expectSameCamera(app.getCamera(), expected);
    expectModelViewOfTheCamera();
}

TEST_F(SpecialKey, IdleWithoutARecordedMotionDoesNothing) {
    const Camera before = app.getCamera();
    EXPECT_FALSE(idle()); // neither flying nor continuous
    app.continuousOn();
    EXPECT_FALSE(idle()); // continuous, but nothing recorded yet
    expectSameCamera(app.getCamera(), before);
    pressSpecial(GLUT_KEY_UP);
    // Continuous mode is already on here, so pressing 'C' again must also clear the motion that
    // the up key has just recorded.
    press('C'); // switching continuous on forgets the motion
    EXPECT_FALSE(idle());
    // The expected camera is the first one with a single pitch of 11 degrees, from the key press
    // itself; the three idle calls must have added nothing.
    expectSameCamera(app.getCamera(), [&] {
        Camera c = before;
        c.pitch(11);
        return c;
    }());
}

} // namespace
