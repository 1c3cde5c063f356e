// The drawing helpers against OpenGL's state, its feedback of drawn primitives and read-back
// pixels.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "gl/GlTestApp.h"
#include "image/RGBApixmap.h"
#include "support/TestSupport.h"

namespace {

using Matrix = GlMatrix;

// A query that yields fewer than four values leaves the rest at zero, so callers look at component
// 0 or compare fewer components. Enumerants such as the fog mode also come back as floats, which
// is why they are compared with float(GL_LINEAR) and the like.
std::array<float, 4> glFloats(GLenum which) {
    std::array<float, 4> v{};
    glGetFloatv(which, v.data());
    return v;
}

// OpenGL answers this query for GL_FRONT or GL_BACK but not for both at once, so tests that care
// about the two faces loop over them.
std::array<float, 4> material(GLenum face, GLenum what) {
    std::array<float, 4> v{};
    glGetMaterialfv(face, what, v.data());
    return v;
}

// For GL_POSITION OpenGL returns the eye coordinates it stored when the light was set. They equal
// the given numbers only if the model-view matrix was the identity at that moment.
std::array<float, 4> light(GLenum which, GLenum what) {
    std::array<float, 4> v{};
    glGetLightfv(which, what, v.data());
    return v;
}

// Pass n = 3 for quantities with three components, such as a normal or a spot direction; the
// fourth element is then ignored.
void expectFloats(const std::array<float, 4>& actual, std::array<float, 4> expected, int n = 4) {
    for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(actual[i], expected[i]) << "component " << i;
}

// What OpenGL's feedback mode reports for the drawing: window coordinates of every primitive.
struct Feedback {
    struct Line {
        float x1, y1, x2, y2;
    };
    std::vector<Line> lines;
    std::vector<std::array<float, 2>> points;
    std::vector<std::array<float, 2>> bitmaps; // raster positions of bitmap characters
    // Polygons are counted without their vertices. Tests that need the vertices parse the feedback
    // themselves.
    int polygons = 0;
};

// Runs the drawing in feedback mode, where OpenGL writes the transformed and clipped primitives
// into a buffer instead of rasterising them, and sorts the records by kind. The frame buffer is
// not drawn to, so a pixel test has to draw outside this function.
Feedback feedbackOf(const std::function<void()>& draw) {
    // Kept between calls, since four million floats are costly to allocate for each drawing. The
    // result holds copies, so a later call does not disturb an earlier Feedback.
    static std::vector<GLfloat> buffer(1 << 22);
    // The buffer has to be named before feedback mode is entered; OpenGL reports an error in the
    // other order.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Going back to render mode returns the number of floats written, or a negative value if the
    // buffer overflowed. In that case the loop below does not run and the result is empty.
    const GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer too small";
    Feedback f;
    for (GLint i = 0; i < n;) {
        // Tokens are stored as floats among the coordinates. The index moves past the token here,
        // and each case must then skip exactly its own data, or the next coordinate would be read
        // as a token.
        const GLint token = GLint(buffer[i++]);
        switch (token) {
        case GL_LINE_TOKEN:
        // The reset variant marks a segment at which the line stipple starts afresh, such as the
        // first of a strip. Its data are the same four floats.
        case GL_LINE_RESET_TOKEN:
            f.lines.push_back({buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 3]});
            i += 4;
            break;
        case GL_POINT_TOKEN:
            f.points.push_back({buffer[i], buffer[i + 1]});
            i += 2;
            break;
        case GL_BITMAP_TOKEN:
            f.bitmaps.push_back({buffer[i], buffer[i + 1]});
            i += 2;
            break;
        case GL_POLYGON_TOKEN: {
            // The vertex count comes first, then two floats per vertex. Clipping can change the
            // count, so it is read and not assumed: a triangle takes 1 + 6 floats after its token.
            const GLint vertices = GLint(buffer[i++]);
            i += 2 * vertices;
            ++f.polygons;
            break;
        }
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            i += 2;
            break;
        case GL_PASS_THROUGH_TOKEN:
            i += 1;
            break;
        default:
            ADD_FAILURE() << "unexpected feedback token " << token;
            // The length of an unknown record is not known either, so parsing cannot go on; what
            // was gathered so far is returned.
            return f;
        }
    }
    return f;
}

// Rows run from the bottom of the window upwards, as glReadPixels delivers them, with four bytes
// per pixel and no gaps between rows.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // There is no range check, so x and y must lie inside the picture. In a picture 320 wide,
    // pixel (100, 160) starts at byte 4 * (160 * 320 + 100) = 205200.
    const unsigned char* at(int x, int y) const { return &rgba[4 * (y * width + x)]; }
    // Thresholds are used instead of exact values: strong red and green with hardly any blue.
    bool isYellow(int x, int y) const {
        const unsigned char* p = at(x, y);
        return p[0] > 200 && p[1] > 200 && p[2] < 60;
    }
};

// The back buffer, where the drawing of a frame is until it is presented.
Pixels readBack(int width, int height) {
    Pixels p;
    p.width = width;
    p.height = height;
    p.rgba.resize(4u * width * height);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, which the index arithmetic of at() relies on. The setting
    // stays in force after the call.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    return p;
}

// Fixture for tests that draw through the shared application and look at the outcome in one of
// three ways: feedbackOf for geometry, readBack for pixels and the glGet helpers for state.
// Lighting and fog are switched off after the restart so that pen colours reach the pixels
// unchanged; tests that need either one switch it on themselves.
class Drawing : public testing::Test {
protected:
    void SetUp() override {
        app.restart();
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
    }
    // World coordinates equal to window pixels, origin at the lower-left corner.
    void pixelWindow() {
        // The arguments are left, top, right, bottom. With 320 by 240 units on a window of that
        // many pixels, feedback coordinates can be compared directly with pen coordinates.
        app.setWindow(0, 240, 320, 0);
        app.loadModelIdentity();
    }
    void clearBlack() {
        // The clear colour has to be set first, because clearing uses the one in force at that
        // time.
        app.setBackgroundColour(BLACK);
        app.clearWindow();
    }

    GlTestApp& app = glTestApp();
};

// --- 2-D pen ---

TEST_F(Drawing, NGonWithFewerThanThreeSidesDrawsNothing) {
    pixelWindow();
    // A position that drawing the polygon would change, so that an unmoved pen can be told from
    // one that was moved.
    app.moveTo(7, 9);
    for (int n : {2, 1, 0, -3}) {
        const Feedback f = feedbackOf([&] { app.drawNGon(n, 160, 120, 50, 0); });
        EXPECT_TRUE(f.lines.empty()) << n;
        EXPECT_EQ(app.getPenPosition(), Point3D(7, 9, 0)) << n;
    }
}

TEST_F(Drawing, SquareNGon) {
    pixelWindow();
    const Feedback f = feedbackOf([&] { app.drawNGon(4, Point2D(160, 120), 100, 45); });
    ASSERT_EQ(f.lines.size(), 4u);
    // With radius 100 and a start angle of 45 degrees, the corners lie 100 * cos 45 = 70.71 from
    // the centre along x and y. The first is (230.71, 190.71) and the others follow anticlockwise;
    // the fifth entry repeats the first to close the square.
    const double d = 100 * std::sqrt(0.5);
    const double corners[5][2] = {{160 + d, 120 + d},
                                  {160 - d, 120 + d},
                                  {160 - d, 120 - d},
                                  {160 + d, 120 - d},
                                  {160 + d, 120 + d}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(f.lines[i].x1, corners[i][0], 1e-3) << i;
        EXPECT_NEAR(f.lines[i].y1, corners[i][1], 1e-3) << i;
        EXPECT_NEAR(f.lines[i].x2, corners[i + 1][0], 1e-3) << i;
        EXPECT_NEAR(f.lines[i].y2, corners[i + 1][1], 1e-3) << i;
    }
    // The pen ends on the first corner again. Its position is compared more tightly than the lines
    // because it does not pass through OpenGL's single-precision feedback.
    EXPECT_NEAR(app.getPenPosition().x, 160 + d, 1e-9);
    EXPECT_NEAR(app.getPenPosition().y, 120 + d, 1e-9);
}

TEST_F(Drawing, CircleIs256SegmentsBackToItsStart) {
    pixelWindow();
    const Feedback f = feedbackOf([&] { app.drawCircle(160, 120, 80); });
    ASSERT_EQ(f.lines.size(), 256u);
    // Segment ends are tested, not points in between, since the middle of a chord lies slightly
    // inside the circle.
    for (const auto& l : f.lines) EXPECT_NEAR(std::hypot(l.x2 - 160, l.y2 - 120), 80, 1e-3);
    // The circle starts at angle 0, at x = 160 + 80 = 240, and its last segment comes back to that
    // point.
    EXPECT_NEAR(f.lines.front().x1, 240, 1e-3);
    EXPECT_NEAR(f.lines.back().x2, 240, 1e-3);
    EXPECT_NEAR(app.getPenPosition().x, 240, 1e-9);
    EXPECT_NEAR(app.getPenPosition().y, 120, 1e-9);
}

TEST_F(Drawing, TurtleForward) {
    app.setWindow(-160, 120, 160, -120); // the origin in the middle of the window
    app.loadModelIdentity();
    app.moveTo(0, 0);
    // Sets an absolute heading, along +y. Ten units forward from the origin, which lies at pixel
    // (160, 120), therefore end at pixel (160, 130).
    app.turnTo(90);
    Feedback f = feedbackOf([&] { app.forward(10, true); });
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_NEAR(f.lines[0].x1, 160, 1e-3);
    EXPECT_NEAR(f.lines[0].y1, 120, 1e-3);
    EXPECT_NEAR(f.lines[0].x2, 160, 1e-3);
    EXPECT_NEAR(f.lines[0].y2, 130, 1e-3);
    EXPECT_NEAR(app.getPenPosition().x, 0, 1e-12);
    EXPECT_NEAR(app.getPenPosition().y, 10, 1e-12);

    app.turn(90); // now heading along -x
    EXPECT_EQ(app.getPenAngle(), 180);
    // With false the turtle moves without drawing: heading 180 takes x from 0 to -20 and leaves y
    // at 10.
    f = feedbackOf([&] { app.forward(20, false); });
    EXPECT_TRUE(f.lines.empty());
    EXPECT_NEAR(app.getPenPosition().x, -20, 1e-12);
    EXPECT_NEAR(app.getPenPosition().y, 10, 1e-12);
}

TEST_F(Drawing, PenLinesAndMoves) {
    pixelWindow();
    app.moveTo(Point2D(10, 20));
    // The pen goes from (10, 20) to (50, 20), jumps up by 30 to (50, 50) and draws back by 40 to
    // (10, 50). The jump leaves no line, so with drawLine there are three.
    const Feedback f = feedbackOf([&] {
        app.lineTo(50, 20);
        app.moveRel(0, 30);
        app.lineRel(-40, 0);
        app.drawLine(Point2D(1, 2), Point2D(3, 4));
        app.drawPoint(100, 101);
    });
    ASSERT_EQ(f.lines.size(), 3u);
    EXPECT_NEAR(f.lines[0].x1, 10, 1e-3);
    EXPECT_NEAR(f.lines[0].x2, 50, 1e-3);
    EXPECT_NEAR(f.lines[1].x1, 50, 1e-3);
    EXPECT_NEAR(f.lines[1].y1, 50, 1e-3);
    EXPECT_NEAR(f.lines[1].x2, 10, 1e-3);
    EXPECT_NEAR(f.lines[1].y2, 50, 1e-3);
    EXPECT_NEAR(f.lines[2].x2, 3, 1e-3);
    ASSERT_EQ(f.points.size(), 1u);
    EXPECT_NEAR(f.points[0][1], 101, 1e-3);
    // drawLine does not move the pen.
    EXPECT_EQ(app.getPenPosition(), Point3D(10, 50, 0));
}

TEST_F(Drawing, PenLineLightsItsPixels) {
    pixelWindow();
    clearBlack();
    app.setColour(WHITE);
    // The half puts the line through the middle of pixel column 100. At a whole number it would
    // lie on the border between two columns, and rounding would decide which one lights up.
    app.moveTo(100.5, 100.5);
    app.turnTo(90);
    app.forward(50, true);
    const Pixels p = readBack(320, 240);
    // The line runs from y = 100.5 to 150.5. The pixels at its two ends are left out, since
    // whether they are lit depends on the rasteriser's end rules.
    for (int y = 101; y < 150; ++y) {
        EXPECT_GT(p.at(100, y)[0], 200) << y;
        // Two columns further on the background must be untouched, so the line is thin and in its
        // place.
        EXPECT_EQ(p.at(102, y)[0], 0) << y;
    }
    EXPECT_EQ(p.at(100, 160)[0], 0);
}

TEST_F(Drawing, PenIn3D) {
    // The same pixel-sized window as in the 2-D tests, now with a depth range wide enough that
    // none of the points is clipped.
    app.setParallel(0, 240, 320, 0, -100, 100);
    app.loadModelIdentity();
    app.moveTo3D(Point3D(10, 10, 5));
    const Feedback f = feedbackOf([&] {
        app.lineTo3D(20, 30, -5);
        app.moveRel3D(1, 1, 1);
        app.lineRel3D(9, 0, 0);
        app.drawPoint3D(Point3D(7, 8, 9));
        app.drawLine3D(Point3D(0, 1, 0), Point3D(2, 3, 0));
    });
    ASSERT_EQ(f.lines.size(), 3u);
    EXPECT_NEAR(f.lines[0].x2, 20, 1e-3);
    EXPECT_NEAR(f.lines[0].y2, 30, 1e-3);
    EXPECT_NEAR(f.lines[1].x1, 21, 1e-3);
    EXPECT_NEAR(f.lines[1].x2, 30, 1e-3);
    ASSERT_EQ(f.points.size(), 1u);
    // From (20, 30, -5) the relative move gives (21, 31, -4) and the relative line adds 9 to x.
    // The separate point and line drawn afterwards leave the pen there.
    EXPECT_EQ(app.getPenPosition(), Point3D(30, 31, -4));
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(Drawing, PolylineFiles) {
    struct Case {
        const char* name;
        const char* content; // nullptr: no such file
        // A polyline of n points gives n - 1 segments, so the first good file, with 3 and 2
        // points, expects 2 and 1.
        std::vector<int> segmentsPerStrip;
    };
    // A file holds the number of polylines, then for each its point count and its x y pairs.
    // Counts may promise more than follows: points that are present are still drawn, so the huge
    // counts with three real points give two segments. A first word that is no number gives no
    // drawing at all.
    const Case cases[] = {
        {"missing", nullptr, {}},
        {"two polylines", "2\n3\n0 0 10 0 10 10\n2\n20 20 30 30\n", {2, 1}},
        {"ends inside a polyline", "2\n3\n0 0 10 0\n", {1}},
        {"ends before the second", "3\n2\n0 0 10 0\n", {1}},
        {"huge counts", "2000000000\n1000000000\n0 0 10 10 20 0\n", {2}},
        {"not numbers", "two\n3\n0 0 1 1 2 2\n", {}},
        {"empty", "", {}},
    };
    pixelWindow();
    testsupport::TempDir dir;
    for (const Case& k : cases) {
        // The same file is rewritten for each case with content. The missing one has a name that
        // is not written to, so opening it fails.
        const std::string name =
            k.content ? dir.write("lines.txt", k.content) : dir.path() + "/missing.txt";
        const Feedback f = feedbackOf([&] { app.drawPolylineFile(name); });
        // A strip goes on where the previous segment ended.
        std::vector<int> strips;
        for (std::size_t i = 0; i < f.lines.size(); ++i) {
            const auto& l = f.lines[i];
            // Exact comparison of floats is sound here, because a vertex shared by two segments is
            // transformed to the same window coordinates both times. The sample polylines do not
            // begin where the previous one ended, as two such strips would be counted as one.
            if (i == 0 || l.x1 != f.lines[i - 1].x2 || l.y1 != f.lines[i - 1].y2)
                strips.push_back(0);
            ++strips.back();
        }
        EXPECT_EQ(strips, k.segmentsPerStrip) << k.name;
    }
}

// --- text ---

TEST_F(Drawing, TextBaselineIsMeasuredFromTheTopWhateverTheMatrices) {
    // Two very different situations, a perspective camera and a shifted and rotated 2-D window.
    // The text must land on the same pixels in both.
    const std::function<void()> setups[] = {
        [&] { app.setShape(45, 4.0 / 3.0, 0.1, 1000); }, // the viewer's camera
        [&] {
            app.setWindow(-7, 3, 5, -2);
            app.translateModel(3, 1, 0);
            app.rotateModel2D(30);
        },
    };
    for (const auto& setup : setups) {
        setup();
        const Matrix projection = glMatrix(GL_PROJECTION_MATRIX);
        const Matrix modelView = glMatrix(GL_MODELVIEW_MATRIX);
        // Each character gives one bitmap record with the raster position it starts from. The
        // baseline is 15 pixels below the top, at y = 225 counted from the bottom, and x advances
        // 10, 19, 28.
        const Feedback f = feedbackOf([&] { app.drawText(10, 15, "EEE", YELLOW); });
        ASSERT_EQ(f.bitmaps.size(), 3u);
        EXPECT_FLOAT_EQ(f.bitmaps[0][0], 10);
        EXPECT_FLOAT_EQ(f.bitmaps[0][1], 240 - 15);
        EXPECT_FLOAT_EQ(f.bitmaps[1][0], 19); // each character of the font is 9 pixels wide
        EXPECT_FLOAT_EQ(f.bitmaps[2][0], 28);
        // The matrices are compared for exact equality, so drawing the text has to restore them
        // and not merely undo its changes by inverse steps.
        EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), projection);
        EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), modelView);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        // Later model steps written directly in OpenGL depend on the model-view matrix being the
        // current one.
        EXPECT_EQ(mode, GL_MODELVIEW);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    }
}

TEST_F(Drawing, TextPixelsSitOnTheBaseline) {
    // With lighting on, the text colour comes from the emission alone.
    glEnable(GL_LIGHTING);
    clearBlack();
    app.drawText(10, 15, "EEE", YELLOW);
    const Pixels p = readBack(320, 240);
    // The extremes start outside the window on the wrong side. If no yellow pixel is found, lowest
    // stays at 240 and the check for 225 fails.
    int lowest = 240, highest = -1, leftmost = 320, rightmost = -1, others = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            if (p.isYellow(x, y)) {
                lowest = std::min(lowest, y);
                highest = std::max(highest, y);
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            } else if (p.at(x, y)[0] || p.at(x, y)[1] || p.at(x, y)[2]) {
                // Counts pixels that are neither yellow nor black, which would reveal text tinted
                // by lighting.
                ++others;
            }
        }
    EXPECT_EQ(lowest, 240 - 15); // a capital E has no descender
    EXPECT_GT(highest, lowest + 5);
    EXPECT_LT(highest, 240);
    EXPECT_GE(leftmost, 10);
    // Three characters of 9 pixels fill columns 10 to 36 at most.
    EXPECT_LT(rightmost, 10 + 27);
    EXPECT_EQ(others, 0);
}

TEST_F(Drawing, EyeTextOfTheViewer) {
    // What K shows ...
    app.keyboard('K', 0, 0);
    // The background is black for both pictures, so they can differ in the text alone.
    app.scene.background = BLACK;
    app.display();
    const Pixels shown = readBack(320, 240);
    // ... is the eye text in yellow at (10, 15).
    app.keyboard('k', 0, 0);
    app.display();
    // The same scene is displayed without its eye text and the expected string is then drawn on
    // top by hand.
    app.drawText(10, 15, "eye = (0,2,3)", YELLOW);
    const Pixels expected = readBack(320, 240);
    EXPECT_EQ(shown.rgba, expected.rgba);
    // Two pictures that both lack the text would also be equal, so yellow pixels are counted as
    // well. The area covers the 13 characters of 9 pixels and a few rows around the baseline at
    // 225.
    int yellow = 0;
    for (int y = 240 - 15 - 4; y < 240 - 15 + 12; ++y)
        for (int x = 10; x < 10 + 13 * 9; ++x) yellow += shown.isYellow(x, y);
    EXPECT_GT(yellow, 50);
}

TEST_F(Drawing, ViewerDisplayLightsTheSceneAndClearsToItsBackground) {
    Light light;
    light.position = {0, 5, 5};
    light.colour = WHITE;
    app.scene.addLight(light);
    app.scene.background = ColorRGB(0.2, 0.4, 0.6);
    // Switched off beforehand, so that finding it enabled afterwards is the work of display.
    glDisable(GL_LIGHT0);
    app.display();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    const Pixels p = readBack(320, 240);
    // Two opposite corners and the centre stand for the whole window. The colour times 255 gives
    // 51, 102 and 153, with one step allowed for rounding.
    for (const auto& [x, y] : {std::pair{0, 0}, {160, 120}, {319, 239}}) {
        EXPECT_NEAR(p.at(x, y)[0], 51, 1) << x << "," << y;
        EXPECT_NEAR(p.at(x, y)[1], 102, 1) << x << "," << y;
        EXPECT_NEAR(p.at(x, y)[2], 153, 1) << x << "," << y;
    }
}

// --- a camera key seen in the picture ---

TEST_F(Drawing, YawKeyMovesThePictureSideways) {
    // Draws the cube in white on black with the current camera and returns the mean x of the lit
    // pixels. It has to be called again after each camera key, because the picture is not kept.
    const auto centroidOfCube = [&] {
        app.scene.background = BLACK;
        clearBlack();
        app.setColour(WHITE);
        app.drawCube();
        const Pixels p = readBack(320, 240);
        double sum = 0;
        int lit = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (p.at(x, y)[0] > 128) sum += x, ++lit;
        // A failed EXPECT does not stop the lambda, so the division below is guarded against a
        // count of zero.
        EXPECT_GT(lit, 1000);
        return sum / std::max(lit, 1);
    };
    const double before = centroidOfCube();
    EXPECT_NEAR(before, 160, 2); // the viewer's camera looks at the cube's centre
    app.special(GLUT_KEY_RIGHT, 0, 0);
    const double after = centroidOfCube();
    // Turning right moves what is ahead to the left.
    EXPECT_LT(after, before - 10);
    app.special(GLUT_KEY_LEFT, 0, 0);
    // The left key undoes the right key, so the cube must be back within a pixel of its first
    // position.
    EXPECT_NEAR(centroidOfCube(), before, 1);
}

// --- colours, materials, lights, fog ---

TEST_F(Drawing, ShininessIsClampedToTheRangeOpenGLTakes) {
    struct Case {
        double given;
        float stored;
    };
    // OpenGL accepts 0 to 128 and refuses other values with an error, keeping the old one. The
    // setter is expected to clamp instead: 200 is stored as 128 and -5 as 0.
    const Case cases[] = {{200, 128}, {128, 128}, {50, 50}, {0, 0}, {-5, 0}};
    for (const Case& k : cases) {
        app.setMaterial(RED, GREEN, BLUE, 77); // a previous value that a refusal would keep
        // A white emission is left behind on purpose, to show that setMaterial puts it back to
        // black.
        app.setEmission(WHITE);
        app.setMaterial(RED, GREEN, BLUE, k.given);
        for (GLenum face : {GL_FRONT, GL_BACK}) {
            EXPECT_FLOAT_EQ(material(face, GL_SHININESS)[0], k.stored) << k.given;
            expectFloats(material(face, GL_AMBIENT), {1, 0, 0, 1});
            expectFloats(material(face, GL_DIFFUSE), {0, 1, 0, 1});
            expectFloats(material(face, GL_SPECULAR), {0, 0, 1, 1});
            expectFloats(material(face, GL_EMISSION), {0, 0, 0, 1});
        }
    }
}

TEST_F(Drawing, MaterialPresetsGoThroughSetMaterial) {
    // The presets take no emission argument. That this white turns black shows the preset
    // resetting it as setMaterial does.
    app.setEmission(WHITE);
    app.setMaterialGold();
    expectFloats(material(GL_BACK, GL_DIFFUSE), {0.7516f, 0.6065f, 0.2265f, 1});
    EXPECT_FLOAT_EQ(material(GL_FRONT, GL_SHININESS)[0], 51.2f);
    expectFloats(material(GL_FRONT, GL_EMISSION), {0, 0, 0, 1});
}

// The expected values are written as the floats OpenGL hands back. A row pairs a preset with its
// three colours and its shininess, so a new preset needs one more row.
TEST_F(Drawing, EveryMaterialPresetHasItsValues) {
    struct Case {
        const char* name;
        std::function<void(GlTestApp&)> preset;
        std::array<float, 3> ambient, diffuse, specular;
        float shininess;
    };
    const Case cases[] = {
        {"blackPlastic",
         [](GlTestApp& a) { a.setMaterialBlackPlastic(); },
         {0, 0, 0},
         {0.0001f, 0.0001f, 0.0001f},
         {0.5f, 0.5f, 0.5f},
         32},
        {"brass",
         [](GlTestApp& a) { a.setMaterialBrass(); },
         {0.3294f, 0.2235f, 0.0275f},
         {0.7804f, 0.5686f, 0.1137f},
         {0.9922f, 0.9412f, 0.8078f},
         27.9f},
        {"bronze",
         [](GlTestApp& a) { a.setMaterialBronze(); },
         {0.2125f, 0.1275f, 0.054f},
         {0.714f, 0.4284f, 0.1814f},
         {0.3935f, 0.2179f, 0.1667f},
         25.6f},
        {"chrome",
         [](GlTestApp& a) { a.setMaterialChrome(); },
         {0.25f, 0.25f, 0.25f},
         {0.4f, 0.4f, 0.4f},
         {0.7746f, 0.7746f, 0.7746f},
         76.8f},
        {"copper",
         [](GlTestApp& a) { a.setMaterialCopper(); },
         {0.1913f, 0.0735f, 0.0225f},
         {0.7038f, 0.2705f, 0.0828f},
         {0.2568f, 0.1376f, 0.086f},
         12.8f},
        {"gold",
         [](GlTestApp& a) { a.setMaterialGold(); },
         {0.2473f, 0.1995f, 0.0745f},
         {0.7516f, 0.6065f, 0.2265f},
         {0.6283f, 0.5556f, 0.3661f},
         51.2f},
        {"pewter",
         [](GlTestApp& a) { a.setMaterialPewter(); },
         {0.1059f, 0.0588f, 0.1137f},
         {0.4275f, 0.4706f, 0.5412f},
         {0.3333f, 0.3333f, 0.5216f},
         9.8f},
        {"silver",
         [](GlTestApp& a) { a.setMaterialSilver(); },
         {0.1923f, 0.1923f, 0.1923f},
         {0.5075f, 0.5075f, 0.5075f},
         {0.5083f, 0.5083f, 0.5083f},
         51.2f},
        {"polishedSilver",
         [](GlTestApp& a) { a.setMaterialPolishedSilver(); },
         {0.2313f, 0.2313f, 0.2313f},
         {0.2775f, 0.2775f, 0.2775f},
         {0.774f, 0.774f, 0.774f},
         89.6f},
    };
    // Adds the alpha of 1 that the material query returns as fourth component.
    const auto rgb1 = [](const std::array<float, 3>& c) {
        return std::array<float, 4>{c[0], c[1], c[2], 1};
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Starting from white with shininess 1, values that occur in none of the rows, makes a
        // property that a preset fails to set stand out.
        app.setMaterial(WHITE, WHITE, WHITE, 1);
        k.preset(app);
        for (GLenum face : {GL_FRONT, GL_BACK}) {
            expectFloats(material(face, GL_AMBIENT), rgb1(k.ambient));
            expectFloats(material(face, GL_DIFFUSE), rgb1(k.diffuse));
            expectFloats(material(face, GL_SPECULAR), rgb1(k.specular));
            EXPECT_FLOAT_EQ(material(face, GL_SHININESS)[0], k.shininess);
        }
    }
}

TEST_F(Drawing, ColourAndEmission) {
    // Gives the other properties values that are not zero, so that their being cleared can be
    // seen. With those at black the emission alone decides the lit colour.
    app.setMaterial(WHITE, WHITE, WHITE, 90);
    app.setColourAndEmission(ColorRGB(0.25, 0.5, 0.75));
    expectFloats(glFloats(GL_CURRENT_COLOR), {0.25f, 0.5f, 0.75f, 1});
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        expectFloats(material(face, GL_EMISSION), {0.25f, 0.5f, 0.75f, 1});
        expectFloats(material(face, GL_AMBIENT), {0, 0, 0, 1});
        expectFloats(material(face, GL_DIFFUSE), {0, 0, 0, 1});
        expectFloats(material(face, GL_SPECULAR), {0, 0, 0, 1});
        EXPECT_FLOAT_EQ(material(face, GL_SHININESS)[0], 0);
    }
}

TEST_F(Drawing, LightsFogAndClearColourReachOpenGL) {
    // A case calls the application and then reads OpenGL's state in a separate step. The light
    // cases use different light numbers, so that one row cannot pass on values left by another.
    struct Case {
        const char* name;
        std::function<void(GlTestApp&)> call;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"position",
         [](GlTestApp& a) {
             a.setLightPosition(GL_LIGHT2, {1, 2, 3});
         },
         [] {
             // A fourth component of 1 makes this a positional light; the direction case below
             // stores 0 there, which OpenGL treats as a light infinitely far away.
             expectFloats(light(GL_LIGHT2, GL_POSITION), {1, 2, 3, 1});
         }},
        {"direction",
         [](GlTestApp& a) {
             a.setLightDirection(GL_LIGHT3, {0, -1, 0.5});
         },
         [] {
             expectFloats(light(GL_LIGHT3, GL_POSITION), {0, -1, 0.5f, 0});
         }},
        {"colours", [](GlTestApp& a) { a.setLightColours(GL_LIGHT1, GREY, YELLOW, CYAN); },
         [] {
             expectFloats(light(GL_LIGHT1, GL_AMBIENT), {0.5f, 0.5f, 0.5f, 1});
             expectFloats(light(GL_LIGHT1, GL_DIFFUSE), {1, 1, 0, 1});
             expectFloats(light(GL_LIGHT1, GL_SPECULAR), {0, 1, 1, 1});
         }},
        {"spot",
         [](GlTestApp& a) {
             a.setSpotlight(GL_LIGHT4, {0, 0, -1}, 30, 2);
         },
         [] {
             // The query fills three floats, hence the explicit count of 3.
             expectFloats(light(GL_LIGHT4, GL_SPOT_DIRECTION), {0, 0, -1, 0}, 3);
             EXPECT_FLOAT_EQ(light(GL_LIGHT4, GL_SPOT_CUTOFF)[0], 30);
             EXPECT_FLOAT_EQ(light(GL_LIGHT4, GL_SPOT_EXPONENT)[0], 2);
         }},
        {"attenuation", [](GlTestApp& a) { a.setAttenuation(GL_LIGHT5, 2, 0.5, 0.25); },
         [] {
             EXPECT_FLOAT_EQ(light(GL_LIGHT5, GL_CONSTANT_ATTENUATION)[0], 2);
             EXPECT_FLOAT_EQ(light(GL_LIGHT5, GL_LINEAR_ATTENUATION)[0], 0.5f);
             EXPECT_FLOAT_EQ(light(GL_LIGHT5, GL_QUADRATIC_ATTENUATION)[0], 0.25f);
         }},
        {"resetAttenuation",
         [](GlTestApp& a) {
             // The factors are first moved away from 1, 0, 0, otherwise a reset that did nothing
             // would pass. Those three values mean no weakening with distance.
             a.setAttenuation(GL_LIGHT6, 2, 0.5, 0.25);
             a.resetAttenuation(GL_LIGHT6);
         },
         [] {
             EXPECT_FLOAT_EQ(light(GL_LIGHT6, GL_CONSTANT_ATTENUATION)[0], 1);
             EXPECT_FLOAT_EQ(light(GL_LIGHT6, GL_LINEAR_ATTENUATION)[0], 0);
             EXPECT_FLOAT_EQ(light(GL_LIGHT6, GL_QUADRATIC_ATTENUATION)[0], 0);
         }},
        {"linearFog", [](GlTestApp& a) { a.setLinearFog(GREY, 2, 30); },
         [] {
             EXPECT_TRUE(glIsEnabled(GL_FOG));
             // The mode is an enumerant returned as a float, so the constant is converted before
             // the comparison.
             EXPECT_FLOAT_EQ(glFloats(GL_FOG_MODE)[0], float(GL_LINEAR));
             EXPECT_FLOAT_EQ(glFloats(GL_FOG_START)[0], 2);
             EXPECT_FLOAT_EQ(glFloats(GL_FOG_END)[0], 30);
             expectFloats(glFloats(GL_FOG_COLOR), {0.5f, 0.5f, 0.5f, 1});
             EXPECT_FLOAT_EQ(glFloats(GL_FOG_HINT)[0], float(GL_DONT_CARE));
         }},
        {"expFog", [](GlTestApp& a) { a.setExpFog(RED, 0.35); },
         [] {
             EXPECT_TRUE(glIsEnabled(GL_FOG));
             EXPECT_FLOAT_EQ(glFloats(GL_FOG_MODE)[0], float(GL_EXP2));
             EXPECT_FLOAT_EQ(glFloats(GL_FOG_DENSITY)[0], 0.35f);
             expectFloats(glFloats(GL_FOG_COLOR), {1, 0, 0, 1});
         }},
        {"fogOff",
         [](GlTestApp& a) {
             // Fog is switched on first so that switching it off has an effect to check.
             a.setExpFog(RED, 0.35);
             a.fogOff();
         },
         [] { EXPECT_FALSE(glIsEnabled(GL_FOG)); }},
        {"globalAmbient", [](GlTestApp& a) { a.setGlobalAmbient(ColorRGB(0.3, 0.2, 0.1)); },
         [] {
             expectFloats(glFloats(GL_LIGHT_MODEL_AMBIENT), {0.3f, 0.2f, 0.1f, 1});
         }},
        {"localViewer", [](GlTestApp& a) { a.localViewerOn(); },
         [] { EXPECT_FLOAT_EQ(glFloats(GL_LIGHT_MODEL_LOCAL_VIEWER)[0], 1); }},
        {"noLocalViewer",
         [](GlTestApp& a) {
             // On first, then off, for the same reason as with the fog: the end state alone would
             // not show that the second call did anything.
             a.localViewerOn();
             a.localViewerOff();
         },
         [] { EXPECT_FLOAT_EQ(glFloats(GL_LIGHT_MODEL_LOCAL_VIEWER)[0], 0); }},
        {"lighting",
         [](GlTestApp& a) {
             a.lightingOn();
             a.enableCap(GL_CULL_FACE);
         },
         [] {
             EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
             EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
         }},
        {"noLighting",
         [](GlTestApp& a) {
             a.lightingOn();
             a.lightingOff();
             // Culling is enabled here as well, so that the general enable and disable pair is
             // checked along with lighting.
             a.enableCap(GL_CULL_FACE);
             a.disableCap(GL_CULL_FACE);
         },
         [] {
             EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
             EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
         }},
        {"background", [](GlTestApp& a) { a.setBackgroundColour(MAGENTA); },
         [] {
             expectFloats(glFloats(GL_COLOR_CLEAR_VALUE), {1, 0, 1, 1});
         }},
        {"backgroundRGBA", [](GlTestApp& a) { a.setBackgroundRGBA(0.5, 0.25, 0, 0.75); },
         [] {
             // This variant passes its alpha on, whereas the plain colour variant above stores an
             // alpha of 1.
             expectFloats(glFloats(GL_COLOR_CLEAR_VALUE), {0.5f, 0.25f, 0, 0.75f});
         }},
        {"shading", [](GlTestApp& a) { a.flatShading(); },
         [] { EXPECT_FLOAT_EQ(glFloats(GL_SHADE_MODEL)[0], float(GL_FLAT)); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        app.loadModelIdentity(); // light positions are taken through the model-view matrix
        k.call(app);
        k.check();
    }
}

// --- textures ---

TEST_F(Drawing, TexturedQuadSetsItsTextureStateAndNormal) {
    RGBApixmap pixmap;
    pixmap.setTextureName(app.newTextureName());
    // Name 0 stands for OpenGL's default texture, so a real texture object must have another
    // number.
    ASSERT_NE(pixmap.getTextureName(), 0u);
    app.setParallel(-2, 2, 2, -2, -2, 2);
    app.loadModelIdentity();
    struct Case {
        bool linear, decal;
        GLint filter, envMode;
    };
    // The two rows flip both switches together, which covers both settings of each one.
    const Case cases[] = {{true, false, GL_LINEAR, GL_MODULATE},
                          {false, true, GL_NEAREST, GL_DECAL}};
    for (const Case& k : cases) {
        k.linear ? app.textureLinearOn() : app.textureLinearOff();
        k.decal ? app.textureDecalOn() : app.textureDecalOff();
        const Feedback f = feedbackOf([&] {
            // The corners go round the square in the same order for texture coordinates and
            // points. The box of -2 to 2 leaves room around it, so nothing is clipped.
            app.drawTexturedQuad(pixmap, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0, 0}, {1, 0, 0},
                                 {1, 1, 0}, {0, 1, 0});
        });
        EXPECT_GT(f.polygons, 0); // the quadrilateral, perhaps as two triangles
        // Texturing is off again after the quad, although the texture stays bound and its
        // parameters can still be read from the target below.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        GLint bound = 0, minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0, env = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), pixmap.getTextureName());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        EXPECT_EQ(minFilter, k.filter);
        EXPECT_EQ(magFilter, k.filter);
        EXPECT_EQ(wrapS, GL_REPEAT);
        EXPECT_EQ(wrapT, GL_REPEAT);
        EXPECT_EQ(env, k.envMode);
        // The Newell normal of the unit square, not normalised: twice its area along z.
        expectFloats(glFloats(GL_CURRENT_NORMAL), {0, 0, 2, 0}, 3);
    }
}

TEST_F(Drawing, TexturedQuadShowsThePixmap) {
    RGBApixmap pixmap(2, 2);
    const RGBA texels[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    // The index runs along x first: entries 0 and 1 fill row 0, and entry 2, blue, goes to x = 0
    // in row 1.
    for (int i = 0; i < 4; ++i) pixmap.setPixel(i % 2, i / 2, texels[i]);
    pixmap.setTextureName(app.newTextureName());
    // Nearest filtering keeps the four colours from blending into each other, and the decal mode
    // with opaque texels replaces the quad's own colour. Only so can the pixels be compared
    // exactly.
    app.textureLinearOff();
    app.textureDecalOn();
    app.setParallel(0, 1, 1, 0, -1, 1); // the unit square fills the window
    app.loadModelIdentity();
    clearBlack();
    app.drawTexturedQuad(pixmap, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0},
                         {0, 1, 0});
    const Pixels p = readBack(320, 240);
    // Row 0 of the pixmap is the bottom of the picture.
    const int probes[4][2] = {{80, 60}, {240, 60}, {80, 180}, {240, 180}};
    // The probes are the centres of the four quarters of the window, far from the borders between
    // texels. Texel 0 covers x from 0 to 160 and y from 0 to 120, so its probe is (80, 60).
    for (int i = 0; i < 4; ++i) {
        const unsigned char* px = p.at(probes[i][0], probes[i][1]);
        EXPECT_EQ(px[0], texels[i].r) << "texel " << i;
        EXPECT_EQ(px[1], texels[i].g) << "texel " << i;
        EXPECT_EQ(px[2], texels[i].b) << "texel " << i;
    }
    glMatrixMode(GL_MODELVIEW);
}

// The frame's own display, in the window of the test application.
class PlainFrame : public TOpenGLApp {
public:
    // Fills in the window size by hand, so that display can run in the window that already exists.
    PlainFrame(int width, int height) {
        windowWidth = width;
        windowHeight = height;
    }
};

TEST_F(Drawing, TheFramesOwnDisplayDrawsTwoLinesOnBlue) {
    pixelWindow();
    PlainFrame frame(320, 240);
    const Feedback f = feedbackOf([&] { frame.display(); });
    expectFloats(glFloats(GL_COLOR_CLEAR_VALUE), {0, 0, 1, 1});
    expectFloats(glFloats(GL_CURRENT_COLOR), {1, 1, 1, 1});
    // The checks that follow use the drawing order, the diagonal first and the falling line
    // second.
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_NEAR(f.lines[0].x1, 0, 1e-3);
    EXPECT_NEAR(f.lines[0].y1, 0, 1e-3);
    EXPECT_NEAR(f.lines[0].x2, 320, 1e-3);
    EXPECT_NEAR(f.lines[0].y2, 240, 1e-3);
    // The second runs from (0, width) to (height, 0); the window clips its upper part.
    EXPECT_NEAR(f.lines[1].x2, 240, 1e-3);
    EXPECT_NEAR(f.lines[1].y2, 0, 1e-3);
    // From y = 320 down to the window's top at 240 the line covers 80 of its 320 units, a quarter.
    // It has then gone a quarter of the way to x = 240, so it enters at x = 60.
    EXPECT_NEAR(f.lines[1].x1, 240.0 * (320 - 240) / 320, 1e-3);
    EXPECT_NEAR(f.lines[1].y1, 240, 1e-3);
}

// --- shapes and model-view steps ---

TEST_F(Drawing, SolidShapesDrawAndLeaveTheModelViewAlone) {
    const struct {
        const char* name;
        std::function<void(GlTestApp&)> draw;
    } shapes[] = {
        {"cube", [](GlTestApp& a) { a.drawCube(); }},
        {"sphere", [](GlTestApp& a) { a.drawSphere(); }},
        {"cone", [](GlTestApp& a) { a.drawCone(); }},
        {"cylinder", [](GlTestApp& a) { a.drawCylinder(); }},
        {"taperedCylinder", [](GlTestApp& a) { a.drawTaperedCylinder(0.3); }},
        {"torus", [](GlTestApp& a) { a.drawTorus(0.2, 0.8); }},
        {"teapot", [](GlTestApp& a) { a.drawTeapot(); }},
        {"tetrahedron", [](GlTestApp& a) { a.drawTetrahedron(); }},
        {"octahedron", [](GlTestApp& a) { a.drawOctahedron(); }},
        {"dodecahedron", [](GlTestApp& a) { a.drawDodecahedron(); }},
        {"icosahedron", [](GlTestApp& a) { a.drawIcosahedron(); }},
        {"axes", [](GlTestApp& a) { a.drawAxes(1, 0.05); }},
    };
    // Culled faces do not appear in feedback, so the back sides would be missing from the count.
    glDisable(GL_CULL_FACE);
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        const Matrix modelView = glMatrix(GL_MODELVIEW_MATRIX);
        const Feedback f = feedbackOf([&] { s.draw(app); });
        // The limit suits the tetrahedron, which has just four faces.
        EXPECT_GT(f.polygons, 3);
        // An exact match is demanded, so scaling or placing a part has to be bracketed by a push
        // and a pop.
        EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), modelView);
    }
}

// The material a shape sets stays in force after it is drawn. For the axes that is plain blue,
// without highlight, and whatever is drawn next inherits it unless it sets its own.
TEST_F(Drawing, AxesEndWithTheBlueArrowsMaterial) {
    app.drawAxes(2, 0.1);
    expectFloats(material(GL_FRONT, GL_AMBIENT), {0, 0, 1, 1});
    expectFloats(material(GL_FRONT, GL_DIFFUSE), {0, 0, 1, 1});
    expectFloats(material(GL_FRONT, GL_SPECULAR), {0, 0, 0, 1});
    EXPECT_FLOAT_EQ(material(GL_FRONT, GL_SHININESS)[0], 0);
}

// The vertices of the polygons a drawing produces, in world coordinates, with their lit colours:
// drawn in the orthographic box left l ... right r, bottom b ... top t, z from -10 to 10, with an
// identity model-view matrix, and mapped back from OpenGL's feedback of window coordinates.
struct WorldVertex {
    double p[3];
    float r, g, b;
};

// The box is given as left, top, right, bottom, in the order setParallel takes. The projection is
// left changed for the caller, and the drawing has to fit into the box, because clipping would
// replace its vertices with others.
std::vector<WorldVertex> polygonVerticesOf(GlTestApp& app, double l, double t, double r, double b,
                                           const std::function<void()>& draw) {
    app.setParallel(l, t, r, b, -10, 10);
    app.loadModelIdentity();
    glDisable(GL_CULL_FACE);
    // Twice the size used for 2-D feedback, as a vertex takes seven floats here: x, y, depth and
    // the four colour components.
    static std::vector<GLfloat> buffer(1 << 23);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer too small";
    std::vector<WorldVertex> vertices;
    for (GLint i = 0; i < n;) {
        const GLint token = GLint(buffer[i++]);
        // The drawings passed in consist of polygons. A point or line record has a different
        // length, so the loop reports it and stops.
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const GLint count = GLint(buffer[i++]);
        for (GLint v = 0; v < count; ++v, i += 7) {
            // In the box from -2 to 2, a window x of 240 gives -2 + 240 / 320 * 4 = 1, and a depth
            // of 0.45 gives 10 * (1 - 0.9) = 1. The alpha in f[6] is skipped.
            const GLfloat* f = &buffer[i];
            // Window x, y over 320 x 240 pixels; depth (1 - z / 10) / 2 for this box.
            vertices.push_back(
                {{l + f[0] / 320 * (r - l), b + f[1] / 240 * (t - b), 10 * (1 - 2 * double(f[2]))},
                 f[3],
                 f[4],
                 f[5]});
        }
    }
    return vertices;
}

TEST_F(Drawing, SolidShapesHaveTheirSizes) {
    struct Case {
        const char* name;
        std::function<void(GlTestApp&)> draw;
        std::array<double, 3> low, high;
        double topRadius; // the largest distance from the z axis at z = 1; negative: not checked
    };
    // The sizes follow from the arguments. The torus with tube radius 0.2 and ring radius 0.8
    // reaches 0.8 + 0.2 = 1 sideways and 0.2 up and down; the cone comes to a point at z = 1, so
    // its top radius is 0.
    const Case cases[] = {
        {"cube", [](GlTestApp& a) { a.drawCube(); }, {-1, -1, -1}, {1, 1, 1}, -1},
        {"sphere", [](GlTestApp& a) { a.drawSphere(); }, {-1, -1, -1}, {1, 1, 1}, -1},
        {"cone", [](GlTestApp& a) { a.drawCone(); }, {-1, -1, 0}, {1, 1, 1}, 0},
        {"cylinder", [](GlTestApp& a) { a.drawCylinder(); }, {-1, -1, 0}, {1, 1, 1}, 1},
        {"taperedCylinder",
         [](GlTestApp& a) { a.drawTaperedCylinder(0.3); },
         {-1, -1, 0},
         {1, 1, 1},
         0.3},
        {"torus", [](GlTestApp& a) { a.drawTorus(0.2, 0.8); }, {-1, -1, -0.2}, {1, 1, 0.2}, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A box of -2 to 2 is larger than any of the shapes, so the vertices arrive unclipped.
        const auto vertices = polygonVerticesOf(app, -2, 2, 2, -2, [&] { k.draw(app); });
        ASSERT_GT(vertices.size(), 3u);
        // Start values far outside the box on the wrong side, so that the first vertex replaces
        // them.
        std::array<double, 3> low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
        double topRadius = 0;
        for (const WorldVertex& v : vertices) {
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], v.p[a]);
                high[a] = std::max(high[a], v.p[a]);
            }
            // The small allowance catches vertices of the top rim whose z comes back from the
            // float depth slightly below 1.
            if (v.p[2] > 1 - 1e-4) topRadius = std::max(topRadius, std::hypot(v.p[0], v.p[1]));
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(low[a], k.low[a], 1e-4) << "axis " << a;
            EXPECT_NEAR(high[a], k.high[a], 1e-4) << "axis " << a;
        }
        if (k.topRadius >= 0) {
            EXPECT_NEAR(topRadius, k.topRadius, 1e-4);
        }
    }
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(Drawing, AxesArrowsHaveTheirColoursDirectionsAndWidths) {
    // Lit by a white global ambient light alone, each arrow shows its material's ambient colour.
    glEnable(GL_LIGHTING);
    // Lights enabled elsewhere would add shading and the colours could no longer be matched to one
    // arrow.
    for (int i = 0; i < 8; ++i) glDisable(GLenum(GL_LIGHT0 + i));
    app.setGlobalAmbient(WHITE);
    // With these values a shaft runs from -0.2 to 1.0 and its head ends at 1.4, well inside the
    // box. The head's base has a radius of 0.04.
    const double L = 1.2, r = 0.02;
    const auto vertices = polygonVerticesOf(app, -1, 2, 3, -1, [&] { app.drawAxes(L, r); });
    struct Case {
        const char* name;
        ColorRGB colour;
        int axis;
    };
    const Case cases[] = {{"x", RED, 0}, {"y", GREEN, 1}, {"z", BLUE, 2}};
    std::size_t seen = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::array<double, 3> low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
        std::size_t count = 0;
        for (const WorldVertex& v : vertices) {
            // The colour tells which arrow a vertex belongs to. Red, green and blue differ by a
            // full unit in two components, so no vertex can be counted for two arrows.
            if (std::abs(v.r - k.colour.r) > 0.01 || std::abs(v.g - k.colour.g) > 0.01 ||
                std::abs(v.b - k.colour.b) > 0.01)
                continue;
            ++count;
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], v.p[a]);
                high[a] = std::max(high[a], v.p[a]);
            }
        }
        ASSERT_GT(count, 0u);
        seen += count;
        // The shaft from -L/6 to 5L/6 along the axis, the head from there to 7L/6; across the
        // axis the head's base, of radius 2r, is the widest part.
        for (int a = 0; a < 3; ++a) {
            // For the x arrow the lowest values are -0.2 along x and -0.04 along y and z; the
            // other arrows are the same with the axes exchanged.
            EXPECT_NEAR(low[a], a == k.axis ? -L / 6 : -2 * r, 1e-4) << "axis " << a;
            EXPECT_NEAR(high[a], a == k.axis ? 7 * L / 6 : 2 * r, 1e-4) << "axis " << a;
        }
    }
    EXPECT_EQ(seen, vertices.size()); // nothing in any other colour
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(Drawing, AxesReachFromMinusASixthToSevenSixths) {
    // Seen from the front in a parallel projection: the x arrow spans -L/6 ... 7L/6.
    app.setParallel(-1, 3, 5, -3, -10, 10);
    app.loadModelIdentity();
    glDisable(GL_CULL_FACE);
    float minX = 1e9f, maxX = -1e9f;
    // The drawing is parsed here once more because feedbackOf counts polygons but drops their
    // vertices, and the x values are what matters.
    static std::vector<GLfloat> buffer(1 << 22);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    app.drawAxes(3, 0.01);
    const GLint n = glRenderMode(GL_RENDER);
    for (GLint i = 0; i < n;) {
        const GLint token = GLint(buffer[i++]);
        // Giving up at the first other token keeps the index from running on through data of a
        // different layout.
        ASSERT_EQ(token, GL_POLYGON_TOKEN);
        const GLint vertices = GLint(buffer[i++]);
        for (GLint v = 0; v < vertices; ++v, i += 2) {
            minX = std::min(minX, buffer[i]);
            maxX = std::max(maxX, buffer[i]);
        }
    }
    // Window x of world x: 320 * (x + 1) / 6.
    EXPECT_NEAR(minX, 320 * (-0.5 + 1) / 6, 0.5);
    // One unit is 320 / 6 = 53.3 pixels wide, so the arrow's tip at 3.5 falls on pixel 240 and its
    // tail at -0.5 on 26.7.
    EXPECT_NEAR(maxX, 320 * (3.5 + 1) / 6, 0.5);
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(Drawing, ModelStepsWorkOnTheModelViewMatrix) {
    app.loadModelIdentity();
    const Matrix projection = glMatrix(GL_PROJECTION_MATRIX);
    // The projection is made current before each step, so a step that does not select the
    // model-view matrix itself would spoil the projection and fail the comparison below.
    glMatrixMode(GL_PROJECTION);
    app.translateModel(Vector3D(1, 2, 3));
    glMatrixMode(GL_PROJECTION);
    app.scaleModel(2, 2, 2);
    glMatrixMode(GL_PROJECTION);
    app.translateModel2D(Vector2D(1, 0));
    EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), projection);
    // OpenGL stores matrices by columns: elements 12 to 14 are the translation and element 0 is
    // the x scale. The steps multiply from the right, so the last translation is scaled by 2
    // before it is added.
    const Matrix m = glMatrix(GL_MODELVIEW_MATRIX);
    EXPECT_DOUBLE_EQ(m[0], 2);
    EXPECT_DOUBLE_EQ(m[12], 3); // 1 + 2 * 1
    EXPECT_DOUBLE_EQ(m[13], 2);
    EXPECT_DOUBLE_EQ(m[14], 3);

    app.pushModel();
    app.rotateModel2D(90);
    app.scaleModel2D(1, 3);
    // The scale by 2 is still in force. Turned by 90 degrees, the x column becomes (0, 2); the y
    // column becomes (-2, 0) and, stretched by 3, (-6, 0).
    const Matrix inner = glMatrix(GL_MODELVIEW_MATRIX);
    EXPECT_NEAR(inner[0], 0, 1e-6);
    EXPECT_NEAR(inner[1], 2, 1e-6);
    EXPECT_NEAR(inner[4], -6, 1e-6);
    EXPECT_NEAR(inner[10], 2, 1e-6); // the 2-D scale keeps z
    app.popModel();
    // Popping must bring back the matrix from before the push exactly, with no trace of the
    // rotation.
    EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), m);
}

} // namespace
