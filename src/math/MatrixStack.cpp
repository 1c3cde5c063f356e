// Matrix-stack operations: every change multiplies the matrix and its inverse by exact inverses.
#include "math/MatrixStack.h"

#include <cmath>

// Changes only the top node and does nothing on an empty stack. A factor F is multiplied onto the
// right of the matrix and its inverse onto the left of the stored inverse, because (M * F)^-1 =
// F^-1 * M^-1. Factors without a usable inverse are dropped before either half changes, which
// keeps the pair in step.
void MatrixStack::setIdentity() {
    if (nodes.empty()) return;
    nodes.back().matrix.setIdentity();
    nodes.back().inverse.setIdentity();
}

void MatrixStack::rotate(double angle, const Vector3D& axis) {
    if (nodes.empty() || !hasDirection(axis)) return;
    nodes.back().matrix.postMultiply(rotationMatrix(angle, axis));
    nodes.back().inverse.preMultiply(rotationMatrix(-angle, axis));
}

void MatrixStack::scale(double sx, double sy, double sz) {
    if (nodes.empty()) return;
    // Must come before both products, as the reciprocals below need factors away from 0.
    if (isDegenerateScale(sx, sy, sz)) return;
    nodes.back().matrix.postMultiply(scalingMatrix(sx, sy, sz));
    nodes.back().inverse.preMultiply(scalingMatrix(1 / sx, 1 / sy, 1 / sz));
}

void MatrixStack::translate(const Vector3D& t) {
    if (nodes.empty()) return;
    nodes.back().matrix.postMultiply(translationMatrix(t));
    nodes.back().inverse.preMultiply(translationMatrix(t * -1.0));
}

void MatrixStack::transform(const Vector3D& u, const Vector3D& v, const Vector3D& w) {
    if (nodes.empty()) return;
    AffineMatrix M;
    double* m = M.m;
    // Indices 0, 4 and 8 form the first row, so u, v and w become rows and M maps p to its dot
    // products with them.
    m[0] = u.x, m[4] = u.y, m[8] = u.z;
    m[1] = v.x, m[5] = v.y, m[9] = v.z;
    m[2] = w.x, m[6] = w.y, m[10] = w.z;
    const double det = m[0] * m[5] * m[10] + m[1] * m[6] * m[8] + m[4] * m[9] * m[2] -
                       m[2] * m[5] * m[8] - m[6] * m[9] * m[0] - m[1] * m[4] * m[10];
    if (std::fabs(det) < 1e-12) return;

    // The adjugate divided by the determinant.
    AffineMatrix N;
    double* n = N.m;
    n[0] = m[5] * m[10] - m[6] * m[9];
    n[1] = m[2] * m[9] - m[1] * m[10];
    n[2] = m[1] * m[6] - m[2] * m[5];
    n[4] = m[6] * m[8] - m[4] * m[10];
    n[5] = m[0] * m[10] - m[2] * m[8];
    n[6] = m[2] * m[4] - m[0] * m[6];
    n[8] = m[4] * m[9] - m[5] * m[8];
    n[9] = m[1] * m[8] - m[0] * m[9];
    n[10] = m[0] * m[5] - m[1] * m[4];
    n[3] = n[7] = n[11] = n[12] = n[13] = n[14] = 0;
    // The loop below divides all sixteen elements, so this corner must hold det to end as 1. With
    // rows (2,0,0), (0,1,0), (0,0,1), det is 2 and n[0] goes from 1 to 0.5.
    n[15] = det;
    for (double& e : N.m) e /= det;

    nodes.back().matrix.postMultiply(M);
    nodes.back().inverse.preMultiply(N);
}
