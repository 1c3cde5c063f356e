// The stack of (transformation, exact inverse) pairs that the scene reader drives.
#pragma once

#include <vector>

#include "math/AffineMatrix.h"

struct MatrixStackNode {
    AffineMatrix matrix;  // object to world
    AffineMatrix inverse; // kept in step with matrix by exactly inverse factors
};

class MatrixStack {
public:
    MatrixStack() : nodes(1) {}

    void push() {
        if (!nodes.empty()) nodes.push_back(nodes.back());
    }
    void pop() { if (!nodes.empty()) nodes.pop_back(); }
    void setIdentity();
    void rotate(double angle, const Vector3D& axis); // ignored about an axis without direction
    void scale(double sx, double sy, double sz); // ignored when a factor is below 1e-12
    void translate(const Vector3D& t);
    void transform(const Vector3D& u, const Vector3D& v, const Vector3D& w); // rows of M
    void release() { nodes.clear(); }

    bool empty() const { return nodes.empty(); }
    int size() const { return int(nodes.size()); }
    // The top node's pair. An unmatched POP can empty the stack while objects still follow in
    // the file; they then get the identity rather than a read past the end.
    const AffineMatrix& matrix() const { return nodes.empty() ? IDENTITY : nodes.back().matrix; }
    const AffineMatrix& inverse() const { return nodes.empty() ? IDENTITY : nodes.back().inverse; }

private:
    static inline const AffineMatrix IDENTITY{};
    std::vector<MatrixStackNode> nodes; // back() is the top
};
