// Matrix products and the elementary transformation matrices.
#include "math/AffineMatrix.h"

#include <cmath>

#include "math/ScalarFunctions.h"

// Builds and combines column-major 4x4 matrices. The constructor runs setIdentity, so
// rotationMatrix, scalingMatrix and translationMatrix start from the identity and write only the
// elements that differ. The products go through multiply, which needs a result separate from its
// operands.
void AffineMatrix::setIdentity() {
    // Element index is column * 4 + row, so the diagonal is 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

namespace {
// r = a * b, all column-major; r may alias neither operand.
void multiply(const double* a, const double* b, double* r) {
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
}
} // namespace

void AffineMatrix::preMultiply(const AffineMatrix& b) {
    const AffineMatrix a = *this;
    multiply(b.m, a.m, m);
}

void AffineMatrix::postMultiply(const AffineMatrix& b) {
    const AffineMatrix a = *this;
    // multiply writes m while still reading both operands, so each is read from a copy.
    const AffineMatrix bc = b; // b may be *this
    multiply(a.m, bc.m, m);
}

AffineMatrix AffineMatrix::operator*(double s) const {
    AffineMatrix r = *this;
    r *= s;
    return r;
}

AffineMatrix& AffineMatrix::operator*=(double s) {
    for (double& e : m) e *= s;
    return *this;
}

AffineMatrix rotationMatrix(double angle, const Vector3D& axis) {
    Vector3D a = axis;
    a.normalize();
    const double x = a.x, y = a.y, z = a.z;
    const double theta = angle * PI / 180.0;
    const double c = std::cos(theta), s = std::sin(theta), t = 1 - c;
    AffineMatrix r;
    // For 90 degrees about z, c = 0 and s = 1: m[1] = 1 and m[4] = -1, which turns the x axis onto
    // y.
    r.m[0] = c + x * x * t;
    r.m[1] = x * y * t + s * z;
    r.m[2] = x * z * t - s * y;
    r.m[4] = x * y * t - s * z;
    r.m[5] = c + y * y * t;
    r.m[6] = y * z * t + s * x;
    r.m[8] = x * z * t + s * y;
    r.m[9] = y * z * t - s * x;
    r.m[10] = c + z * z * t;
    return r;
}

bool hasDirection(const Vector3D& axis) {
    // A normalised axis has length near 1, so 0.5 separates it clearly from one that stayed near
    // 0.
    return normalized(axis).length() > 0.5;
}

AffineMatrix scalingMatrix(double sx, double sy, double sz) {
    AffineMatrix r;
    r.m[0] = sx, r.m[5] = sy, r.m[10] = sz;
    return r;
}

AffineMatrix translationMatrix(const Vector3D& t) {
    AffineMatrix r;
    r.m[12] = t.x, r.m[13] = t.y, r.m[14] = t.z;
    return r;
}
