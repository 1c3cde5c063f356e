// The simple primitives, CSG nodes and extents drawn into the test window:
// material state, matrix balance, and where the shapes land in the framebuffer.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/GLObjectPainter.h"
#include "gl/GlTestApp.h"
#include "math/MatrixStack.h"
#include "objects/BoxExtent.h"
#include "objects/Cube.h"
#include "objects/Mesh.h"
#include "objects/Sphere.h"
#include "objects/SphereExtent.h"
#include "objects/TaperedCylinder.h"
#include "objects/Torus.h"
#include "objects/UnionObject.h"

namespace {

// Draws shapes into the back buffer of a shared test window and compares single pixels, or the
// line ends caught in feedback mode, with positions worked out by hand. GL state outlives a test,
// so each one starts with prepare(), which sets a known view and clears the buffers. placed()
// builds a shape whose emission is its only colour; setGLMaterial() and drawOpenGL() then put it
// on screen, and px() and py() find the pixel to probe. Model-view matrices are compared before
// and after drawing, so a draw that leaves its transformation behind is noticed.
constexpr int W = 320, H = 240;

// World window [-2, 2] x [-1.5, 1.5] on the whole 320 x 240 window: 80 pixels
// per unit.
int px(double x) {
    // Valid only under the projection set by prepare(): x = 0.5 gives 2.5 * 80 = 200. The cast
    // truncates, so the result is the column that holds the point.
    return int((x + 2) * 80);
}
// GL counts window rows from the bottom, so y needs no flip: y = -0.8 gives 0.7 * 80, about row
// 56, below the middle row 120.
int py(double y) {
    return int((y + 1.5) * 80);
}

// Shapes show only their emission: no lights, no ambient, nothing else that
// colours them.
void prepare() {
    // The window and its context must exist before the first GL call below.
    glTestApp();
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -1.5, 1.5, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    // With the lights off and the ambient light model black, the lighting sum keeps only the
    // emission term. Lighting itself must stay on, or the material would be ignored and the
    // current colour used.
    for (int i = 0; i < 8; ++i) glDisable(GLenum(GL_LIGHT0 + i));
    const float none[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // Draw and read buffer must be the same one, or pixel() would read something other than what
    // was drawn. Nothing swaps the buffers in between.
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Reads from the buffer chosen by prepare(), with (0, 0) at the bottom left. It leaves the pack
// alignment at 1.
std::array<int, 3> pixel(int x, int y) {
    unsigned char p[3] = {0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// Two steps of 255 per channel are allowed for rounding in the frame buffer.
void expectColour(const std::array<int, 3>& got, const std::array<int, 3>& want) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2) << "channel " << c;
}

template <class T>
std::unique_ptr<T> placed(Vector3D at, double angle, Vector3D axis, Vector3D scale, ColorRGB glow) {
    // The shape has to be scaled first, then turned, then moved, so that it turns about its own
    // centre and ends up at the given place. The matrix and its inverse come from the same stack
    // and must stay a pair if either is changed.
    MatrixStack st;
    st.translate(at);
    // For angle 0 the axis plays no part.
    if (angle != 0) st.rotate(angle, axis);
    st.scale(scale.x, scale.y, scale.z);
    auto p = std::make_unique<T>();
    p->transformation = st.matrix();
    p->inverseTransformation = st.inverse();
    // Black reflectances leave the glow as the only colour, even if some light were to reach the
    // shape.
    p->material.ambient = p->material.diffuse = p->material.specular = ColorRGB(0, 0, 0);
    p->material.emissive = glow;
    return p;
}

// Asks GL for its current state, not the object, so it shows what really arrived there.
std::array<float, 4> frontMaterial(GLenum what) {
    std::array<float, 4> v{};
    glGetMaterialfv(GL_FRONT, what, v.data());
    return v;
}

std::array<float, 4> backMaterial(GLenum what) {
    std::array<float, 4> v{};
    glGetMaterialfv(GL_BACK, what, v.data());
    return v;
}

std::array<double, 16> modelView() {
    std::array<double, 16> m;
    glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

// Window coordinates of the corners of every line drawn.
std::vector<std::array<float, 2>> lineEnds(GeometricObject& obj) {
    // Static, so the million floats are allocated once and reused by later calls.
    static std::vector<GLfloat> buffer(1 << 20);
    // GL needs the buffer before feedback mode is entered. GL_2D stores just x and y for each
    // vertex, which the steps of the parser below rely on.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    obj.drawExtent(glPainter());
    // Leaving feedback mode returns the number of floats written, or a negative number if the
    // buffer was too small. In that case the check fails and the loop below does not run.
    const GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0);
    std::vector<std::array<float, 2>> ends;
    for (GLint i = 0; i < n;) {
        // Each record is a token followed by its data, and i must land exactly on the next token.
        // A line is followed by four floats, two for each end.
        const GLint token = GLint(buffer[i++]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            ends.push_back({buffer[i], buffer[i + 1]});
            ends.push_back({buffer[i + 2], buffer[i + 3]});
            i += 4;
        } else if (token == GL_POLYGON_TOKEN) {
            // A polygon stores its vertex count first, then two floats a vertex: a triangle skips
            // 1 + 2 * 3 = 7 values.
            i += 1 + 2 * GLint(buffer[i]);
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            i += 2;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        }
    }
    return ends;
}

// An object that owns an extent and draws nothing else.
class Boxed : public Primitive {};

} // namespace

TEST(ObjectDraw, SetGLMaterialSetsTheFrontMaterial) {
    prepare();
    // Distinct back values are set first, so a call that wrote both faces would be caught at the
    // end.
    const float back[4] = {0.25f, 0.5f, 0.75f, 1};
    glMaterialfv(GL_BACK, GL_AMBIENT, back);
    Sphere s;
    s.material.ambient = ColorRGB(0.1, 0.2, 0.3);
    s.material.diffuse = ColorRGB(0.4, 0.5, 0.6);
    s.material.specular = ColorRGB(0.7, 0.8, 0.9);
    s.material.emissive = ColorRGB(0.05, 0.15, 0.25);
    s.material.specularExponent = 42;
    s.setGLMaterial(glPainter());
    const std::array<float, 4> a = frontMaterial(GL_AMBIENT), d = frontMaterial(GL_DIFFUSE),
                               sp = frontMaterial(GL_SPECULAR), e = frontMaterial(GL_EMISSION);
    // The colours have three channels; the fourth value expected in GL is an alpha of 1. The
    // wanted values are floats, as GL stores them, hence the float comparison.
    const std::array<float, 4> wantA{0.1f, 0.2f, 0.3f, 1}, wantD{0.4f, 0.5f, 0.6f, 1},
        wantS{0.7f, 0.8f, 0.9f, 1}, wantE{0.05f, 0.15f, 0.25f, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(a[i], wantA[i]);
        EXPECT_FLOAT_EQ(d[i], wantD[i]);
        EXPECT_FLOAT_EQ(sp[i], wantS[i]);
        EXPECT_FLOAT_EQ(e[i], wantE[i]);
    }
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 42);
    const std::array<float, 4> b = backMaterial(GL_AMBIENT);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(b[i], back[i]);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ObjectDraw, PrimitivesAppearWhereTheirTransformationsPutThem) {
    prepare();
    // A cube turned 45 degrees about the view axis, a sphere, and a tapered
    // cylinder laid with its axis along +y, each glowing in its own colour.
    auto cube = placed<Cube>({-1.2, 0.6, 0}, 45, {0, 0, 1}, {0.3, 0.3, 0.3}, RED);
    auto sphere = placed<Sphere>({1.2, 0.6, 0}, 0, {0, 0, 1}, {0.3, 0.3, 0.3}, GREEN);
    // Turning by -90 degrees about x takes +z to +y, so the cylinder runs from y = -1 to -1 + 0.8
    // = -0.2. Its radius shrinks from 0.3 to 0.15: at y = -0.95 it is about 0.29 and covers x =
    // 0.25, at y = -0.25 about 0.16 and does not.
    auto cyl = placed<TaperedCylinder>({0, -1, 0}, -90, {1, 0, 0}, {0.3, 0.3, 0.8}, BLUE);
    cyl->smallRadius = 0.5;
    const std::array<double, 16> before = modelView();
    for (GeometricObject* o :
         {static_cast<GeometricObject*>(cube.get()), static_cast<GeometricObject*>(sphere.get()),
          static_cast<GeometricObject*>(cyl.get())}) {
        o->setGLMaterial(glPainter());
        o->drawOpenGL(glPainter());
        // Compared exactly: a matrix that is saved and restored passes, one undone by multiplying
        // with the inverse could differ in the last bits. Checking inside the loop also shows
        // which shape is at fault.
        EXPECT_EQ(modelView(), before);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    struct Probe {
        std::string what;
        double x, y;
        std::array<int, 3> colour;
    };
    const std::array<int, 3> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
    const std::vector<Probe> probes = {
        {"cube centre", -1.2, 0.6, red},
        {"inside the turned cube's corner along x", -1.2 + 0.38, 0.6, red},
        {"inside the unturned square but outside the diamond", -1.2 + 0.25, 0.6 + 0.25, black},
        {"sphere centre", 1.2, 0.6, green},
        {"inside the sphere's rim", 1.2 + 0.27, 0.6, green},
        {"outside the sphere", 1.2 + 0.25, 0.6 + 0.25, black},
        {"cylinder wall near the base", 0, -0.95, blue},
        {"cylinder wall near the narrow end", 0, -0.25, blue},
        {"beside the narrow end", 0.25, -0.25, black},
        {"beside the wide end", 0.25, -0.95, blue},
        {"past the cylinder's end", 0, -0.1, black},
        {"between the shapes", 0, 0.6, black},
    };
    // Probed only after all three are drawn, so a shape that spills into another's place shows up
    // too.
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        expectColour(pixel(px(p.x), py(p.y)), p.colour);
    }
}

TEST(ObjectDraw, BooleanObjectDrawsBothOperands) {
    prepare();
    UnionObject u;
    u.left = placed<Cube>({-1, 0, 0}, 0, {0, 0, 1}, {0.3, 0.3, 0.3}, RED);
    u.right = placed<Sphere>({1, 0, 0}, 0, {0, 0, 1}, {0.3, 0.3, 0.3}, GREEN);
    // Sets the node's own material. The red and green expected below therefore need the draw to
    // switch to each operand's material.
    u.setGLMaterial(glPainter());
    u.drawOpenGL(glPainter());
    expectColour(pixel(px(-1), py(0)), {255, 0, 0});
    expectColour(pixel(px(1), py(0)), {0, 255, 0});
    expectColour(pixel(px(0), py(0)), {0, 0, 0});
}

TEST(ObjectDraw, TorusIsDrawnWithTheRadiiItIsTracedWith) {
    struct Case {
        std::string name;
        double tube, ring;
        bool drawn;
    } cases[] = {
        {"tube 0.2 around ring 0.8", 0.2, 0.8, true},
        {"negative radii by their magnitude", -0.2, -0.8, true},
        {"tube 0: nothing", 0, 0.8, false},
        {"beyond single precision: nothing", 1e300, 1e300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the picture of the case before, which would otherwise show where nothing is to be
        // drawn.
        prepare();
        // Moved right by 0.5; seen along its axis.
        auto t = placed<Torus>({0.5, 0, 0}, 0, {0, 0, 1}, {1, 1, 1}, RED);
        t->tubeRadius = c.tube;
        t->ringRadius = c.ring;
        const std::array<double, 16> before = modelView();
        t->setGLMaterial(glPainter());
        t->drawOpenGL(glPainter());
        EXPECT_EQ(modelView(), before);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::array<int, 3> red{255, 0, 0}, black{0, 0, 0};
        const std::array<int, 3> tube = c.drawn ? red : black;
        expectColour(pixel(px(0.5), py(0)), black); // the hole
        expectColour(pixel(px(0.5 + 0.8), py(0)), tube);
        expectColour(pixel(px(0.5), py(-0.8)), tube);
        expectColour(pixel(px(0.5 - 0.7), py(0)), tube);
        expectColour(pixel(px(0.5 + 1.1), py(0)), black); // beyond the outer equator
    }
}

// The pyramid seen from above its apex: the square of its base, at the mesh's place; the
// triangles it is traced with change nothing.
TEST(ObjectDraw, MeshesDrawTheirPolygons) {
    for (bool triangulated : {false, true}) {
        SCOPED_TRACE(triangulated ? "triangulated" : "as read");
        prepare();
        auto m = placed<Mesh>({0.5, 0, 0}, 0, {0, 0, 1}, {1, 1, 1}, RED);
        // Swallows what loading and triangulating print. Each capture must be ended before the
        // next begins, so it is closed ahead of the assertion, which may leave the test early.
        testing::internal::CaptureStdout();
        // The path is relative, so the test has to run from the directory that holds data/.
        m->readFromFile("data/meshes/3dm/pyramid.3dm", MESH_3DM);
        if (triangulated) m->triangulate();
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(m->isEmpty());
        const std::array<double, 16> before = modelView();
        m->drawOpenGL(glPainter());
        EXPECT_EQ(modelView(), before);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Base corners at (+-0.685, +-0.685) around the mesh's origin.
        expectColour(pixel(px(0.5), py(0)), {255, 0, 0});
        // 0.62 is just inside the half side of 0.685 on both axes, near a corner; 0.75 below is
        // just outside.
        expectColour(pixel(px(0.5 + 0.62), py(0.62)), {255, 0, 0});
        expectColour(pixel(px(0.5 - 0.62), py(-0.62)), {255, 0, 0});
        expectColour(pixel(px(0.5 + 0.75), py(0)), {0, 0, 0});
        expectColour(pixel(px(0.5), py(0.75)), {0, 0, 0});
    }
    // The last pyramid covers x from -0.185 to 1.185, so without a fresh clear the centre pixel
    // would still be red.
    prepare();
    auto empty = placed<Mesh>({0, 0, 0}, 0, {0, 0, 1}, {1, 1, 1}, RED);
    empty->drawOpenGL(glPainter());
    expectColour(pixel(px(0), py(0)), {0, 0, 0});
}

TEST(ObjectDraw, BoxExtentDrawsAScaledWireCubeAroundItsCentre) {
    prepare();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // px() and py() do not hold under this projection. The depth range still has to contain the
    // box, which reaches z = 6, or its lines would be clipped.
    glOrtho(-1, 7, -1, 5, -10, 10); // 40 pixels per unit
    glMatrixMode(GL_MODELVIEW);
    Boxed obj;
    auto box = std::make_unique<BoxExtent>();
    // The first point keeps its default, which the expected box takes to be the origin.
    PointSet ps(2);
    ps.points[1] = Point3D(2, 4, 6);
    box->build(ps, 0);
    obj.extent = std::move(box);
    const std::array<double, 16> before = modelView();
    const auto ends = lineEnds(obj);
    EXPECT_EQ(modelView(), before);
    ASSERT_FALSE(ends.empty());
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const auto& e : ends) {
        x0 = std::min(x0, e[0]), x1 = std::max(x1, e[0]);
        y0 = std::min(y0, e[1]), y1 = std::max(y1, e[1]);
    }
    // x from 0 to 2 and y from 0 to 4, seen along z.
    EXPECT_NEAR(x0, 1 * 40, 0.5);
    EXPECT_NEAR(x1, 3 * 40, 0.5);
    EXPECT_NEAR(y0, 1 * 40, 0.5);
    EXPECT_NEAR(y1, 5 * 40, 0.5);

    // No extent, or one around no points: nothing is drawn.
    Boxed bare;
    EXPECT_TRUE(lineEnds(bare).empty());
    auto empty = std::make_unique<BoxExtent>();
    empty->build(PointSet(0), 0);
    bare.extent = std::move(empty);
    EXPECT_TRUE(lineEnds(bare).empty());
}

TEST(ObjectDraw, SphereExtentDrawsAWireSphere) {
    prepare(); // 80 pixels per unit, centre (160, 120)
    Boxed obj;
    auto s = std::make_unique<SphereExtent>();
    PointSet ps(2);
    ps.points[0] = Point3D(0, 0.5, 0);
    ps.points[1] = Point3D(1, 0.5, 0);
    // The points are 1 apart, which gives radius 0.5; the margin of 0.2 widens the diameter, so it
    // adds 0.1.
    s->build(ps, 0.2); // centre (0.5, 0.5, 0), radius 0.6
    obj.extent = std::move(s);
    const auto ends = lineEnds(obj);
    ASSERT_FALSE(ends.empty());
    for (const auto& e : ends) {
        const double dx = e[0] - px(0.5), dy = e[1] - py(0.5);
        // An upper bound alone would also pass for a sphere too small, so the rightmost end is
        // checked as well: 200 + 48 = 248.
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), 0.6 * 80 + 1);
    }
    float x1 = -1e9f;
    for (const auto& e : ends) x1 = std::max(x1, e[0]);
    EXPECT_NEAR(x1, px(0.5) + 0.6 * 80, 1);
}
