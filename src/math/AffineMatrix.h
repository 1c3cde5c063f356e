// 4x4 affine matrices in OpenGL's column-major order, and transforms of points and vectors.
#pragma once

#include "math/Point3D.h"
#include "math/Vector3D.h"

class AffineMatrix {
public:
    // Element index = column * 4 + row.
    double m[16];

    AffineMatrix() { setIdentity(); }
    void setIdentity();
    void set(const AffineMatrix& b) { *this = b; }
    void preMultiply(const AffineMatrix& b);  // this = b * this
    void postMultiply(const AffineMatrix& b); // this = this * b
    AffineMatrix operator*(double s) const;
    AffineMatrix& operator*=(double s);
    bool operator==(const AffineMatrix&) const = default;
};

// Rotation by an angle in degrees about an axis through the origin, as OpenGL builds it.
AffineMatrix rotationMatrix(double angle, const Vector3D& axis);
// False for an axis without direction (zero, or too small to normalise). rotationMatrix then
// gives cos(angle) times the identity, and the matrix of the opposite angle is no inverse of
// it, so rotations about such an axis are left out wherever an exact inverse is kept.
bool hasDirection(const Vector3D& axis);
AffineMatrix scalingMatrix(double sx, double sy, double sz);
// A factor this close to 0 has no usable inverse: scalings with one are left out wherever an
// exact inverse is kept.
inline bool isDegenerateScale(double sx, double sy, double sz) {
    auto tiny = [](double f) { return f < 1e-12 && f > -1e-12; };
    return tiny(sx) || tiny(sy) || tiny(sz);
}
AffineMatrix translationMatrix(const Vector3D& t);

inline Point3D transformPoint(const AffineMatrix& M, const Point3D& p) {
    const double* m = M.m;
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Only the translation column is applied.
inline Point3D translatePoint(const AffineMatrix& M, const Point3D& p) {
    return {p.x + M.m[12], p.y + M.m[13], p.z + M.m[14]};
}

inline Vector3D transformVector(const AffineMatrix& M, const Vector3D& v) {
    const double* m = M.m;
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// Transpose of the linear part: with an object's inverse it takes normals to world space.
inline Vector3D transformNormal(const AffineMatrix& M, const Vector3D& n) {
    const double* m = M.m;
    return {m[0] * n.x + m[1] * n.y + m[2] * n.z, m[4] * n.x + m[5] * n.y + m[6] * n.z,
            m[8] * n.x + m[9] * n.y + m[10] * n.z};
}
