// Affine matrices, elementary transforms and the stack of exact inverses.
#include <gtest/gtest.h>

#include "math/AffineMatrix.h"
#include "math/MatrixStack.h"

namespace {
void expectPointNear(const Point3D& p, const Point3D& q) {
    EXPECT_NEAR(p.x, q.x, 1e-12);
    EXPECT_NEAR(p.y, q.y, 1e-12);
    EXPECT_NEAR(p.z, q.z, 1e-12);
}
} // namespace

TEST(AffineMatrix, NewIsIdentityAndSetIdentityRestores) {
    AffineMatrix m;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], i % 5 == 0 ? 1.0 : 0.0);
    m.postMultiply(rotationMatrix(30, Vector3D(1, 2, 3)));
    m.setIdentity();
    EXPECT_EQ(m, AffineMatrix());
}

TEST(AffineMatrix, ProductOrder) {
    // T * S applied to p scales first, then translates.
    AffineMatrix m = translationMatrix(Vector3D(1, 0, 0));
    m.postMultiply(scalingMatrix(2, 2, 2));
    expectPointNear(transformPoint(m, Point3D(1, 1, 1)), Point3D(3, 2, 2));
    AffineMatrix p = translationMatrix(Vector3D(1, 0, 0));
    p.preMultiply(scalingMatrix(2, 2, 2));
    expectPointNear(transformPoint(p, Point3D(1, 1, 1)), Point3D(4, 2, 2));
    // Self-multiplication reads a copy.
    AffineMatrix t = translationMatrix(Vector3D(1, 2, 3));
    t.postMultiply(t);
    expectPointNear(transformPoint(t, Point3D(0, 0, 0)), Point3D(2, 4, 6));
}

TEST(AffineMatrix, ScalarProduct) {
    AffineMatrix m = scalingMatrix(1, 2, 3) * 2;
    EXPECT_EQ(m.m[5], 4);
    EXPECT_EQ(m.m[15], 2);
}

TEST(AffineMatrix, TransformsOfVectorsNormalsAndTranslation) {
    AffineMatrix m = translationMatrix(Vector3D(5, 6, 7));
    m.postMultiply(rotationMatrix(90, Vector3D(0, 0, 1)));
    m.postMultiply(scalingMatrix(2, 1, 1));
    Point3D tp = translatePoint(m, Point3D(1, 1, 1));
    EXPECT_EQ(tp, Point3D(6, 7, 8)); // only the translation column
    Vector3D v = transformVector(m, Vector3D(1, 0, 0));
    EXPECT_NEAR(v.x, 0, 1e-12);
    EXPECT_NEAR(v.y, 2, 1e-12);
    EXPECT_EQ(transformNormal(AffineMatrix(), Vector3D(1, 2, 3)), Vector3D(1, 2, 3));
    EXPECT_EQ(transformNormal(scalingMatrix(0.5, 1, 1), Vector3D(1, 1, 1)), Vector3D(0.5, 1, 1));
}

TEST(AffineMatrix, NormalsUseTheTransposeOfTheLinearPart) {
    // A shear x += 2y: vectors take row sums, normals column sums.
    AffineMatrix shear;
    shear.m[4] = 2;
    shear.m[12] = 7; // the translation plays no part in either
    EXPECT_EQ(transformVector(shear, Vector3D(0, 1, 0)), Vector3D(2, 1, 0));
    EXPECT_EQ(transformNormal(shear, Vector3D(1, 0, 0)), Vector3D(1, 2, 0));
    EXPECT_EQ(transformNormal(shear, Vector3D(0, 1, 0)), Vector3D(0, 1, 0));

    // With an object's inverse, a normal stays perpendicular to the transformed surface.
    struct Case {
        Vector3D u, v, w;
        Vector3D normal, tangent; // perpendicular in object space
    };
    const Case cases[] = {
        {{1, 2, 0}, {0, 1, 3}, {4, 0, 1}, {0, 0, 1}, {1, 1, 0}},
        {{2, 0, 0}, {1, 1, 0}, {0, 0, 0.5}, {1, 1, 1}, {1, -1, 0}},
        {{1, 0.5, 0.25}, {0, 3, 0}, {-1, 0, 2}, {0, 1, 0}, {3, 0, -2}},
    };
    for (const Case& c : cases) {
        MatrixStack s;
        s.rotate(25, Vector3D(1, 2, 3));
        s.transform(c.u, c.v, c.w);
        const Vector3D n = transformNormal(s.inverse(), c.normal);
        const Vector3D t = transformVector(s.matrix(), c.tangent);
        EXPECT_NEAR(n.dot(t), 0, 1e-12);
        EXPECT_GT(n.length(), 1e-3);
    }
}

TEST(MatrixStack, RotateAboutUnnormalisedAxisWithInverse) {
    for (double axisLength : {1.0, 2.0}) {
        MatrixStack s;
        s.rotate(90, Vector3D(0, 0, axisLength));
        expectPointNear(transformPoint(s.matrix(), Point3D(1, 0, 0)), Point3D(0, 1, 0));
        expectPointNear(transformPoint(s.inverse(), Point3D(0, 1, 0)), Point3D(1, 0, 0));
    }
}

TEST(MatrixStack, RotationAboutAnAxisWithoutDirectionChangesNothing) {
    // Such an axis would give cos(angle) times the identity, with no exact inverse.
    for (const Vector3D& axis : {Vector3D(0, 0, 0), Vector3D(1e-320, 0, 0)}) {
        SCOPED_TRACE(axis.x);
        MatrixStack s;
        s.translate(Vector3D(1, 2, 3));
        const AffineMatrix m = s.matrix(), inv = s.inverse();
        s.rotate(60, axis);
        EXPECT_EQ(s.matrix(), m);
        EXPECT_EQ(s.inverse(), inv);
    }
    // A tiny axis that still has a direction rotates as a unit one.
    MatrixStack tiny;
    tiny.rotate(90, Vector3D(0, 0, 1e-150));
    expectPointNear(transformPoint(tiny.matrix(), Point3D(1, 0, 0)), Point3D(0, 1, 0));
}

TEST(MatrixStack, TranslateThenScale) {
    MatrixStack s;
    s.translate(Vector3D(1, 2, 3));
    s.scale(2, 2, 2);
    expectPointNear(transformPoint(s.matrix(), Point3D(1, 1, 1)), Point3D(3, 4, 5));
    expectPointNear(transformPoint(s.inverse(), Point3D(3, 4, 5)), Point3D(1, 1, 1));
}

TEST(MatrixStack, DegenerateScaleAndTransformChangeNothing) {
    MatrixStack s;
    s.translate(Vector3D(1, 0, 0));
    const AffineMatrix m = s.matrix(), inv = s.inverse();
    s.scale(1, 0, 1);
    s.scale(1, 1e-13, 1);
    s.transform(Vector3D(1, 0, 0), Vector3D(0, 1, 0), Vector3D(1, 1, 0));
    EXPECT_EQ(s.matrix(), m);
    EXPECT_EQ(s.inverse(), inv);
}

TEST(MatrixStack, TransformWithInverse) {
    MatrixStack s;
    s.transform(Vector3D(2, 0, 0), Vector3D(0, 1, 0), Vector3D(0, 0, 1));
    EXPECT_EQ(transformPoint(s.matrix(), Point3D(1, 1, 1)), Point3D(2, 1, 1));
    EXPECT_EQ(transformPoint(s.inverse(), Point3D(1, 1, 1)), Point3D(0.5, 1, 1));
    // A general matrix: inverse times matrix is the identity.
    MatrixStack g;
    g.transform(Vector3D(1, 2, 0), Vector3D(0, 1, 3), Vector3D(4, 0, 1));
    AffineMatrix p = g.inverse();
    p.postMultiply(g.matrix());
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(p.m[i], i % 5 == 0 ? 1.0 : 0.0, 1e-12);
}

TEST(MatrixStack, PushRotatePopRestoresExactly) {
    MatrixStack s;
    s.translate(Vector3D(1, 2, 3));
    s.rotate(33, Vector3D(1, 1, 0));
    const AffineMatrix m = s.matrix(), inv = s.inverse();
    s.push();
    s.rotate(45, Vector3D(0, 1, 0));
    EXPECT_NE(s.matrix(), m);
    s.pop();
    EXPECT_EQ(s.matrix(), m);
    EXPECT_EQ(s.inverse(), inv);
}

TEST(MatrixStack, PopOfBottomEmptiesAndOperationsThenDoNothing) {
    MatrixStack s;
    EXPECT_EQ(s.size(), 1);
    s.pop();
    EXPECT_TRUE(s.empty());
    s.translate(Vector3D(1, 1, 1)); // no top node: ignored, no crash
    s.setIdentity();
    s.pop();
    EXPECT_TRUE(s.empty());
    // Objects placed now get the identity pair.
    EXPECT_EQ(s.matrix(), AffineMatrix());
    EXPECT_EQ(s.inverse(), AffineMatrix());
    // A push on the empty stack has nothing to copy and still gives no top node.
    s.push();
    EXPECT_TRUE(s.empty());
}
