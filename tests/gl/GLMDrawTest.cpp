// OBJ models drawn and compiled into display lists: pixels, materials, colours, the normals
// and texture coordinates sent, the model's position and the warnings of reduced modes.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <array>
#include <string>

#include "gl/GlTestApp.h"
#include "glm/GlmTestSupport.h"

using namespace glmtest;

namespace {

constexpr int W = 320, H = 240;

// World window [-2, 2] x [-1.5, 1.5] on the whole window: 80 pixels a unit.
int px(double x) {
    return int((x + 2) * 80);
}
int py(double y) {
    return int((y + 1.5) * 80);
}

void prepare() {
    glTestApp();
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -1.5, 1.5, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    for (int i = 0; i < 8; ++i) glDisable(GLenum(GL_LIGHT0 + i));
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glColor3f(1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::array<int, 3> pixel(int x, int y) {
    unsigned char p[3] = {0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

void expectColour(const std::array<int, 3>& got, const std::array<int, 3>& want) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2) << "channel " << c;
}

std::array<float, 4> floats(GLenum which) {
    std::array<float, 4> v{};
    glGetFloatv(which, v.data());
    return v;
}

// The square [-1, 1]^2 at z = 0 as two triangles, with a normal and a texture coordinate per
// corner and one material (ambient (0.2, 0.4, 0.6), diffuse red).
ModelPtr square() {
    ModelPtr m =
        makeModel({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{1, 2, 3}, {1, 3, 4}});
    m->numnormals = 4;
    m->normals = {0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0.6f, 0.8f, 0};
    m->numtexcoords = 4;
    m->texcoords = {0, 0, 0, 0, 1, 0, 1, 1, 0.25f, 0.75f};
    for (GLMTriangle& t : m->triangles)
        for (int k = 0; k < 3; ++k) t.nindices[k] = t.tindices[k] = t.vindices[k];
    GLMMaterial mat;
    mat.name = "paint";
    const float ambient[4] = {0.2f, 0.4f, 0.6f, 1}, diffuse[4] = {1, 0, 0, 1};
    const float specular[4] = {0.5f, 0.5f, 0.5f, 1};
    std::copy(ambient, ambient + 4, mat.ambient);
    std::copy(diffuse, diffuse + 4, mat.diffuse);
    std::copy(specular, specular + 4, mat.specular);
    mat.shininess = 32;
    m->materials = {mat};
    m->nummaterials = 1;
    return m;
}

TEST(GlmDraw, ColourModeDrawsInTheDiffuseColour) {
    prepare();
    ModelPtr m = square();
    EXPECT_EQ(captureStderr([&] { GLMLib::_glmDraw(m.get(), GLMLib::MODE_COLOR); }), "");
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    expectColour(pixel(px(0.5), py(0.5)), {255, 0, 0});
    expectColour(pixel(px(-0.5), py(-0.9)), {255, 0, 0});
    expectColour(pixel(px(1.5), py(0)), {0, 0, 0});
    EXPECT_EQ(floats(GL_CURRENT_COLOR), (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GlmDraw, MaterialModeSetsTheGroupsMaterial) {
    prepare();
    glEnable(GL_LIGHTING);
    const float white[4] = {1, 1, 1, 1};
    const float black[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glEnable(GL_COLOR_MATERIAL);
    ModelPtr m = square();
    GLMLib::_glmDraw(m.get(), GLMLib::MODE_MATERIAL);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        std::array<float, 4> v{};
        glGetMaterialfv(face, GL_AMBIENT, v.data());
        EXPECT_EQ(v, (std::array<float, 4>{0.2f, 0.4f, 0.6f, 1}));
        glGetMaterialfv(face, GL_DIFFUSE, v.data());
        EXPECT_EQ(v, (std::array<float, 4>{1, 0, 0, 1}));
        glGetMaterialfv(face, GL_SPECULAR, v.data());
        EXPECT_EQ(v, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1}));
        glGetMaterialfv(face, GL_SHININESS, v.data());
        EXPECT_EQ(v[0], 32.0f);
    }
    // Lit by the ambient light alone: the material's ambient colour.
    expectColour(pixel(px(0), py(0)), {51, 102, 153});
    glDisable(GL_LIGHTING);
}

TEST(GlmDraw, NormalsAndTextureCoordinatesOfTheMode) {
    prepare();
    ModelPtr m = square();
    GLMLib::_glmFacetNormals(m.get());
    // The last corner sent is vertex 4 of the second triangle.
    GLMLib::_glmDraw(m.get(), GLMLib::MODE_SMOOTH | GLMLib::MODE_TEXTURE);
    EXPECT_EQ(floats(GL_CURRENT_NORMAL), (std::array<float, 4>{0.6f, 0.8f, 0, 0}));
    EXPECT_EQ(floats(GL_CURRENT_TEXTURE_COORDS), (std::array<float, 4>{0.25f, 0.75f, 0, 1}));
    glNormal3f(9, 9, 9);
    GLMLib::_glmDraw(m.get(), GLMLib::MODE_FLAT);
    EXPECT_EQ(floats(GL_CURRENT_NORMAL), (std::array<float, 4>{0, 0, 1, 0}));
    glNormal3f(9, 9, 9);
    GLMLib::_glmDraw(m.get(), GLMLib::MODE_NONE);
    EXPECT_EQ(floats(GL_CURRENT_NORMAL), (std::array<float, 4>{9, 9, 9, 0}));
}

TEST(GlmDraw, PositionMovesTheModelAndTheMatrixIsRestored) {
    prepare();
    ModelPtr m = makeModel({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}, {{1, 2, 3}});
    m->position[0] = -1;
    m->position[1] = -0.5f;
    glTranslatef(0.25f, 0, 0);
    GlMatrix before = glMatrix(GL_MODELVIEW_MATRIX);
    GLMLib::_glmDraw(m.get(), GLMLib::MODE_NONE);
    EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), before);
    // The triangle's corner (0, 0) lands at (0.25 - 1, -0.5).
    expectColour(pixel(px(-0.7), py(-0.45)), {255, 255, 255});
    expectColour(pixel(px(0.3), py(0.05)), {0, 0, 0});
}

TEST(GlmDraw, DisplayListDrawsWhatDrawingDraws) {
    prepare();
    ModelPtr m = square();
    m->position[0] = 0.5f;
    GLMLib::_glmDraw(m.get(), GLMLib::MODE_COLOR);
    std::vector<unsigned char> direct(W * H * 3), listed(W * H * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, direct.data());

    prepare();
    const unsigned list = GLMLib::_glmList(m.get(), GLMLib::MODE_COLOR);
    EXPECT_TRUE(glIsList(list));
    // Compiling draws nothing.
    expectColour(pixel(px(0.5), py(0)), {0, 0, 0});
    glColor3f(1, 1, 1);
    glCallList(list);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, listed.data());
    EXPECT_TRUE(direct == listed);
    expectColour(pixel(px(1.2), py(0)), {255, 0, 0});
    glDeleteLists(list, 1);
}

TEST(GlmDraw, ModesTheModelCannotServeAreDroppedWithAWarning) {
    prepare();
    ModelPtr bare = makeModel({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}, {{1, 2, 3}});
    const std::string prefix = "GLMLib::_glmDraw() -> warning : ";
    const std::string all = captureStderr([&] {
        GLMLib::_glmDraw(bare.get(), GLMLib::MODE_FLAT | GLMLib::MODE_SMOOTH |
                                         GLMLib::MODE_TEXTURE | GLMLib::MODE_COLOR |
                                         GLMLib::MODE_MATERIAL);
    });
    EXPECT_EQ(all, prefix + "flat render mode requested with no facet normals defined.\n" + prefix +
                       "smooth render mode requested with no normals defined.\n" + prefix +
                       "texture render mode requested with no texture coordinates defined.\n" +
                       prefix + "color render mode requested with no materials defined.\n" +
                       prefix + "material render mode requested with no materials defined.\n");
    // Drawn all the same, without normals.
    expectColour(pixel(px(0.5), py(-0.5)), {255, 255, 255});

    ModelPtr full = square();
    GLMLib::_glmFacetNormals(full.get());
    const std::string both = captureStderr([&] {
        GLMLib::_glmDraw(full.get(), GLMLib::MODE_FLAT | GLMLib::MODE_SMOOTH | GLMLib::MODE_COLOR |
                                         GLMLib::MODE_MATERIAL);
    });
    EXPECT_EQ(both, prefix +
                        "both flat and smooth render mode requested, using smooth render mode.\n" +
                        prefix +
                        "both color and material render mode requested, using material render "
                        "mode.\n");
    EXPECT_EQ(captureStderr([&] { GLMLib::_glmDraw(bare.get(), GLMLib::MODE_SMOOTH); }),
              prefix + "smooth render mode requested with no normals defined.\n");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
