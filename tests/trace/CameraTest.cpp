// The GL-free camera: axes, slides and rotations, projection values, and the scene's camera.
#include <gtest/gtest.h>

#include <cmath>

#include "trace/Camera.h"
#include "math/ScalarFunctions.h"
#include "scene/Scene.h"

namespace {

// Pins the arithmetic of Camera and the way a scene's settings are laid over it. setCamera derives
// the axes u, v and n from eye, look and up; slides then move the eye and rotations turn the axes,
// both leaving look and up alone. The shape setters fill the near-plane window and differ in
// whether angle and aspect follow. Computed axes are compared within a tolerance, while distances
// that are merely stored must match exactly. Each test sets up its own Camera, so the tests do not
// depend on their order.
void expectVector(const Vector3D& actual, const Vector3D& expected, double tol = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// The tolerance is absolute, not relative to the size of the coordinates; the matrix checks pass a
// wider 1e-9.
void expectPoint(const Point3D& actual, const Point3D& expected, double tol = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// The camera-space image of a world point through the camera's own matrix.
Point3D toCameraSpace(const Camera& c, const Point3D& p) {
    double m[16];
    c.modelViewMatrix(m);
    // Column-major: row r of column c is m[4 * c + r], so the translation sits in m[12] to m[14].
    // The fourth row is left out, as a rigid view needs no division by w.
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

TEST(Camera, SetCameraOfTheViewerStart) {
    Camera c;
    c.setCamera({0, 2, 3}, {0, 0, 0}, {0, 1, 0});
    // n points from the look point back to the eye, so the camera looks along -n; its length
    // before scaling is sqrt(4 + 9).
    expectVector(c.n, Vector3D(0, 2, 3) / std::sqrt(13.0));
    expectVector(c.u, Vector3D(1, 0, 0));
    // v is n x u: (0, 2, 3) x (1, 0, 0) = (0, 3, -2), here written three times as long, hence
    // sqrt(9 * 13) = sqrt(117).
    expectVector(c.v, Vector3D(0, 9, -6) / std::sqrt(117.0));
    expectPoint(c.look, {0, 0, 0});
    expectVector(c.up, {0, 1, 0});
}

TEST(Camera, FramesAreRightHandedAndTheMatrixLooksDownMinusN) {
    struct Case {
        Point3D eye, look;
        Vector3D up;
    };
    const Case cases[] = {
        {{0, 2, 3}, {0, 0, 0}, {0, 1, 0}},
        {{5, -1, 2}, {1, 1, 1}, {0, 0, 1}},
        {{-3, 4, -8}, {2, 0, 5}, {0.3, 1, 0.2}},
        {{0, 0, 10}, {0, 0, 0}, {1, 1, 0}}, // up not perpendicular to the line of sight
    };
    for (const Case& k : cases) {
        Camera c;
        c.setCamera(k.eye, k.look, k.up);
        SCOPED_TRACE(testing::Message() << "eye " << k.eye.x << "," << k.eye.y << "," << k.eye.z);
        EXPECT_NEAR(c.u.length(), 1, 1e-12);
        EXPECT_NEAR(c.v.length(), 1, 1e-12);
        EXPECT_NEAR(c.n.length(), 1, 1e-12);
        EXPECT_NEAR(c.u.dot(c.v), 0, 1e-12);
        EXPECT_NEAR(c.u.dot(c.n), 0, 1e-12);
        // Fixes the handedness, and also makes v perpendicular to n, which has no check of its own
        // above.
        expectVector(c.u.cross(c.v), c.n);
        // v leans towards up: the picture is not upside down.
        EXPECT_GT(c.v.dot(k.up), 0);
        expectPoint(toCameraSpace(c, k.eye), {0, 0, 0}, 1e-9);
        // The look point lies straight ahead at its true distance: for the first case d =
        // sqrt(13), so it maps to about (0, 0, -3.606).
        const double d = (k.eye - k.look).length();
        expectPoint(toCameraSpace(c, k.look), {0, 0, -d}, 1e-9);
    }
}

TEST(Camera, UpAlongTheLineOfSightGivesZeroSideAxes) {
    Camera c;
    // Up is parallel to n, so their cross product is zero. The side axes must stay zero and not
    // become NaN through a division by zero length, which EXPECT_NEAR would reject.
    c.setCamera({0, 5, 0}, {0, 0, 0}, {0, 2, 0});
    expectVector(c.u, {0, 0, 0});
    expectVector(c.v, {0, 0, 0});
    expectVector(c.n, {0, 1, 0});
}

TEST(Camera, SlideMovesTheEyeAlongTheAxesAndKeepsTheLookPoint) {
    Camera c;
    c.setCamera({0, 2, 3}, {0, 0, 0}, {0, 1, 0});
    const Vector3D u = c.u, v = c.v, n = c.n;
    // The amounts run along u, v and n; since n points backwards, the positive 0.25 moves the eye
    // away from what it looks at.
    c.slide(1.5, -2, 0.25);
    expectPoint(c.eye, Point3D(0, 2, 3) + u * 1.5 - v * 2 + n * 0.25);
    expectPoint(c.look, {0, 0, 0});
    expectVector(c.u, u);
    expectVector(c.v, v);
    expectVector(c.n, n);
}

TEST(Camera, RotationsTurnTheirTwoAxes) {
    // From u = x, v = y, n = z, a quarter turn of each rotation.
    struct Case {
        const char* name;
        // A pointer to member lets the table choose the rotation, so one loop checks all three.
        void (Camera::*rotate)(double);
        double angle;
        Vector3D u, v, n;
    };
    // Positive yaw turns right: n becomes -x, so the view along -n is +x. Positive pitch looks
    // down, as n becomes +y. Roll by 90 gives u = -v and v = u, in terms of the old axes.
    const Case cases[] = {
        {"roll 90", &Camera::roll, 90, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"roll -90", &Camera::roll, -90, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"pitch 90", &Camera::pitch, 90, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"pitch -90", &Camera::pitch, -90, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"yaw 90", &Camera::yaw, 90, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {"yaw -90", &Camera::yaw, -90, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Camera c;
        // n = (0, 0, 5) / 5 = z and u = y x z = x, so the axes start out as the world's.
        c.setCamera({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
        (c.*k.rotate)(k.angle);
        expectVector(c.u, k.u);
        expectVector(c.v, k.v);
        expectVector(c.n, k.n);
        expectPoint(c.eye, {0, 0, 5});
        expectPoint(c.look, {0, 0, 0});
        expectVector(c.up, {0, 1, 0});
    }
}

TEST(Camera, RollThereAndBackRestoresTheAxes) {
    Camera c;
    c.setCamera({0, 2, 3}, {0, 0, 0}, {0, 1, 0});
    const Vector3D u = c.u, v = c.v;
    c.roll(90);
    c.roll(-90);
    expectVector(c.u, u);
    expectVector(c.v, v);
    // Each rotation turns about the camera's current axes and they do not commute, so the turns
    // are undone in reverse order: pitch first, then yaw.
    c.yaw(37);
    c.pitch(-12);
    c.pitch(12);
    c.yaw(-37);
    expectVector(c.u, u);
    expectVector(c.v, v);
}

TEST(Camera, SetShapeClampsTheAngle) {
    struct Case {
        double angle, stored;
    };
    // 180 and 200 become 179, yet 179.5 is kept: 179 is a replacement for angles that are too
    // wide, not the largest angle allowed. At the lower end, 0.1 is a true minimum, and negative
    // angles end there too.
    const Case cases[] = {{200, 179}, {180, 179}, {179.5, 179.5}, {0.05, 0.1},
                          {-10, 0.1}, {0.1, 0.1}, {45, 45}};
    for (const Case& k : cases) {
        Camera c;
        c.setShape(k.angle, 1.5, 0.1, 100);
        EXPECT_EQ(c.viewAngle, k.stored) << "angle " << k.angle;
        EXPECT_EQ(c.aspectRatio, 1.5);
        EXPECT_EQ(c.nearDist, 0.1);
        EXPECT_EQ(c.farDist, 100);
    }
}

TEST(Camera, ShapeWindowIsHalfTheNearPlaneWindow) {
    Camera c;
    // At 90 degrees and near distance 1 the plane reaches tan(45) = 1 above the axis; the stored
    // window holds half of that, 0.5.
    c.setShape(90, 1, 1, 10);
    EXPECT_NEAR(c.shapeWindow.left, -0.5, 1e-12);
    EXPECT_NEAR(c.shapeWindow.top, 0.5, 1e-12);
    EXPECT_NEAR(c.shapeWindow.right, 0.5, 1e-12);
    EXPECT_NEAR(c.shapeWindow.bottom, -0.5, 1e-12);

    c.setShape(60, 2, 3, 10);
    // H is about 1.732, so top is 0.866; right is top times the aspect of 2, which gives H again.
    const double H = 3 * std::tan(PI / 6);
    EXPECT_NEAR(c.shapeWindow.top, H / 2, 1e-12);
    EXPECT_NEAR(c.shapeWindow.right, H, 1e-12);
}

TEST(Camera, FrustumValuesGiveAngleAndAspect) {
    struct Case {
        double l, t, r, b, nearD, angle, aspect;
    };
    // The angle is 2 * atan(height / 2 / near) and the aspect is width / height. In the third case
    // the half height is sqrt(3), giving 2 * 60 = 120 degrees. The last window is off centre,
    // which does not matter: only its size counts.
    const Case cases[] = {
        {-1, 1, 1, -1, 1, 90, 1},
        {-2, 1, 2, -1, 1, 90, 2},
        {-1, std::sqrt(3.0), 1, -std::sqrt(3.0), 1, 120, 1 / std::sqrt(3.0)},
        {0, 0.5, 1, -0.5, 0.5, 90, 1},
    };
    for (const Case& k : cases) {
        Camera c;
        c.setFrustumValues(k.l, k.t, k.r, k.b, k.nearD, 50);
        EXPECT_NEAR(c.viewAngle, k.angle, 1e-9);
        EXPECT_NEAR(c.aspectRatio, k.aspect, 1e-12);
        // Unlike in setShape, the window is kept as given, not halved.
        EXPECT_EQ(c.shapeWindow, Rect2D(k.l, k.t, k.r, k.b));
        EXPECT_EQ(c.nearDist, k.nearD);
        EXPECT_EQ(c.farDist, 50);
    }
}

TEST(Camera, ObliqueValuesKeepAngleAndAspect) {
    Camera c;
    c.setShape(30, 1.25, 0.5, 20);
    // Taken from this window, the angle would be 2 * atan(3), about 143 degrees, and the aspect
    // 4/3; the 30 and 1.25 from setShape must survive instead.
    c.setObliqueValues(-4, 3, 4, -3, 1, 9);
    EXPECT_EQ(c.shapeWindow, Rect2D(-4, 3, 4, -3));
    EXPECT_EQ(c.nearDist, 1);
    EXPECT_EQ(c.farDist, 9);
    EXPECT_EQ(c.viewAngle, 30);
    EXPECT_EQ(c.aspectRatio, 1.25);
}

TEST(Camera, ModelViewMatrixIsColumnMajor) {
    Camera c;
    c.setCamera({1, 2, 3}, {1, 2, 0}, {0, 1, 0}); // axes are x, y, z
    double m[16];
    c.modelViewMatrix(m);
    // The last four elements are the translation, minus the eye along each axis. A row-major
    // matrix would have -1, -2, -3 at elements 3, 7 and 11.
    const double expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(m[i], expected[i]) << "element " << i;
}

// --- the scene file's camera ---

struct SceneCameraCase {
    const char* name;
    // Which of the scene's four "Set" flags are on in this case.
    bool eye, view, angle, up;
    Point3D expectedEye, expectedLook;
    Vector3D expectedUp;
    double expectedAngle;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the struct;
// without it, failures would print the case as raw bytes.
void PrintTo(const SceneCameraCase& k, std::ostream* os) {
    *os << k.name;
}

class SceneCamera : public testing::TestWithParam<SceneCameraCase> {};

TEST_P(SceneCamera, TakesOverWhatTheFileSet) {
    const SceneCameraCase& k = GetParam();
    Scene scene;
    // The values are filled in for every case and differ from the start camera's; only the flags
    // vary, so a value used despite its flag being off shows up.
    scene.eyePoint = {4, 5, 6};
    scene.viewPoint = {1, 0, -1};
    scene.viewAngle = 70;
    scene.upDirection = {0, 0, 1};
    scene.eyePointSet = k.eye;
    scene.viewPointSet = k.view;
    scene.viewAngleSet = k.angle;
    scene.upDirectionSet = k.up;

    Camera c;
    c.setCamera({0, 2, 3}, {0, 0, 0}, {0, 1, 0});
    c.setShape(45, 4.0 / 3.0, 0.1, 1000);
    applySceneCamera(c, scene);

    expectPoint(c.eye, k.expectedEye);
    expectPoint(c.look, k.expectedLook);
    expectVector(c.up, k.expectedUp);
    EXPECT_EQ(c.viewAngle, k.expectedAngle);
    EXPECT_EQ(c.aspectRatio, 4.0 / 3.0);
    EXPECT_EQ(c.nearDist, 0.1);
    EXPECT_EQ(c.farDist, 1000);
    // The axes belong to the final eye, look point and up vector.
    Camera fresh;
    // Catches an eye, look point or up vector that was stored without the axes being rebuilt from
    // the final three.
    fresh.setCamera(k.expectedEye, k.expectedLook, k.expectedUp);
    expectVector(c.u, fresh.u);
    expectVector(c.v, fresh.v);
    expectVector(c.n, fresh.n);
}

// The lambda turns each case's name into part of the test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, SceneCamera,
    testing::Values(
        SceneCameraCase{"nothing", false, false, false, false, {0, 2, 3}, {0, 0, 0}, {0, 1, 0}, 45},
        SceneCameraCase{
            "angleOnly", false, false, true, false, {0, 2, 3}, {0, 0, 0}, {0, 1, 0}, 70},
        SceneCameraCase{"eyeOnly", true, false, false, false, {4, 5, 6}, {0, 0, 0}, {0, 1, 0}, 45},
        SceneCameraCase{
            "viewOnly", false, true, false, false, {0, 2, 3}, {1, 0, -1}, {0, 1, 0}, 45},
        SceneCameraCase{"upOnly", false, false, false, true, {0, 2, 3}, {0, 0, 0}, {0, 0, 1}, 45},
        SceneCameraCase{
            "everything", true, true, true, true, {4, 5, 6}, {1, 0, -1}, {0, 0, 1}, 70}),
    [](const testing::TestParamInfo<SceneCameraCase>& info) { return info.param.name; });

} // namespace
