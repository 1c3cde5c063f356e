// Three doubles with the few vector operations the mesh generators need.
#pragma once

#include <cmath>
#include <vector>

namespace meshgen {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(Vec3 a) {
    return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(double s, Vec3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
inline Vec3 normalized(Vec3 a) {
    return (1.0 / length(a)) * a;
}

// Newell's normal of the polygon through the given corners, in their order (not normalised).
inline Vec3 newellNormal(const std::vector<Vec3>& vertices, const std::vector<int>& corners) {
    Vec3 n;
    for (size_t k = 0; k < corners.size(); ++k) {
        Vec3 p = vertices[corners[k]];
        Vec3 q = vertices[corners[(k + 1) % corners.size()]];
        n.x += (p.y - q.y) * (p.z + q.z);
        n.y += (p.z - q.z) * (p.x + q.x);
        n.z += (p.x - q.x) * (p.y + q.y);
    }
    return n;
}

} // namespace meshgen
