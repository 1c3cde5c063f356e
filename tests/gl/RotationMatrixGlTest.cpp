// The rotation matrix against the one OpenGL builds for the same angle and axis.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "gl/GlTestApp.h"
#include "math/AffineMatrix.h"

TEST(RotationMatrixGl, EqualsOpenGLsRotation) {
    glTestApp();
    struct Case {
        double angle;
        Vector3D axis;
    };
    const Case cases[] = {
        {90, {0, 0, 1}},     {-30, {1, 0, 0}},   {45, {0, 1, 0}}, {123, {1, 2, 3}},
        {-77, {-2, 0.5, 4}}, {200, {0, -1, -1}}, {10, {0, 0, 5}}, {0, {3, 1, 2}},
    };
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.angle << " about " << c.axis.x << "," << c.axis.y << "," << c.axis.z);
        glLoadIdentity();
        glRotated(c.angle, c.axis.x, c.axis.y, c.axis.z);
        double gl[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, gl);
        const AffineMatrix m = rotationMatrix(c.angle, c.axis);
        // The GL library may build it in single precision.
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], gl[i], 1e-6) << "element " << i;
    }
    glPopMatrix();
}
