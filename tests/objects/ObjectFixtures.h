// Helpers for the object tests: placing primitives as the scene reader does, comparing vectors.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "math/MatrixStack.h"
#include "objects/Primitive.h"

namespace objtest {

// translate(t) · rotate(angle, axis) · scale(s): the object is scaled, then rotated, then moved,
// with the exact inverse built alongside.
struct Pose {
    Vector3D translate{0, 0, 0};
    double angle = 0;
    Vector3D axis{0, 0, 1};
    Vector3D scale{1, 1, 1};
};

inline void place(Primitive& p, const Pose& pl) {
    MatrixStack st;
    st.translate(pl.translate);
    if (pl.angle != 0) st.rotate(pl.angle, pl.axis);
    st.scale(pl.scale.x, pl.scale.y, pl.scale.z);
    p.transformation = st.matrix();
    p.inverseTransformation = st.inverse();
    p.makeExtent();
}

template <class T> std::unique_ptr<T> make(const Pose& pl = {}) {
    auto p = std::make_unique<T>();
    place(*p, pl);
    return p;
}

// A sphere of one radius around a centre.
template <class T> std::unique_ptr<T> makeAt(const Vector3D& centre, double radius) {
    Pose pl;
    pl.translate = centre;
    pl.scale = Vector3D(radius, radius, radius);
    return make<T>(pl);
}

inline void expectNear(const Vector3D& a, const Vector3D& b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

inline void expectNear(const Point3D& a, const Point3D& b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The shader's world normal of a record.
inline Vector3D worldNormal(const HitRecord& h) {
    return normalized(transformNormal(h.hitObject->inverseTransformation, h.hitNormal));
}

} // namespace objtest
