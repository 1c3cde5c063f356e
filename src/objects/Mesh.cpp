// Meshes: extents, drawing, the convex and the triangle test, surface coordinates.
#include "objects/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "math/ScalarFunctions.h"
#include "objects/HitContext.h"

// Why the hit tests are exact through their boxes. A record's hitPoint must lie in the box
// that stands for where it can be reported: the mesh's box in the scene's hierarchy, a
// triangle's box in the mesh's. For a ray nearly in a triangle's plane the determinant of the
// triangle test is rounding noise (its bound 1e-12 is absolute, not relative to the edges or
// the direction), and the test can then report a hit anywhere along the ray, far off the mesh.
// No box bounds such hits, so both tests drop a record whose hitPoint lies outside the box of
// its triangle (the convex test: of all vertices) grown by MeshData::hitMargin, a millionth of
// the mesh's size; a real hit strays from its triangle by rounding far smaller than that
// unless the ray meets the plane at a grazing angle of some 1e-9. The records kept then lie in
// the mesh's hitBounds, which is what localBounds answers.
//
// The walks through the triangle hierarchy visit every triangle whose box the ray meets at
// some t in [0, tMax] (tMax infinite for all records, the nearest time so far for the first
// record, boxes entered at tMax included), and the test reports only t > meshEpsilon, so a
// non-negative meshEpsilon needs the slab test to accept every box that holds a reported
// hitPoint, at its t. The computed hitPoint S + D*t differs from the exact point of the ray at that
// t by at most 2u(|hitPoint| + |S|) per coordinate (u = 2^-53), and a computed slab bound (b - s) *
// (1/d) differs from the exact (b - s)/d by at most 3u|b - s|/|d|. A box grown by searchMargin =
// 16u(R + B) beyond the triangle's hit box, R the largest coordinate of the mesh's hitBounds,
// therefore keeps the exact t of such a point inside every computed slab of the ray, as long as |S|
// <= B in every coordinate: B = 2^20 R is searchStartBound. Rays that start farther out, or whose
// direction components are neither 0 nor within [1e-100, 1e100] (where 1/d overflows or loses its
// precision), and negative or undefined meshEpsilons, take the loop over every triangle instead,
// which gives the records by definition. Node boxes are grown from their children's exactly (min
// and max), and the slab bounds are monotonic in the box bounds, so an inner node is met whenever a
// child is.
//
// The walk finds the triangles in another order than the loop. Appending to a hit list is not
// the same in any order once the list is full (ties at its far end), so the records are put
// in triangle order before they are appended; more than a stack's worth of them (a ray along a
// stack of many layers) takes the loop instead.

namespace {

constexpr double DEFAULT_MESH_EPSILON = 0.000001;
constexpr int WALK_RECORDS = 64;
constexpr double EXTENT_MARGIN = 0.1; // half of it on each side

bool holds(const Box& b, const Point3D& p) {
    return p.x >= b.lo[0] && p.x <= b.hi[0] && p.y >= b.lo[1] && p.y <= b.hi[1] && p.z >= b.lo[2] &&
           p.z <= b.hi[2];
}

// The triangle test of one triangle for the object-space ray (s, d): t, u and v of a hit
// beyond epsilon that lies in the triangle's hit box.
inline bool testTriangle(const MeshData& g, int i, const Point3D& s, const Vector3D& d,
                         double epsilon, double& t, double& u, double& v) {
    const MeshData::TriangleEdges& tr = g.triangleEdges[std::size_t(i)];
    const Vector3D p = d.cross(tr.e2);
    const double det = tr.e1.dot(p);
    if (absValue(det) < 1e-12) return false;
    const Vector3D sv = s - tr.v0;
    u = sv.dot(p) / det;
    if (u < 0 || u > 1) return false;
    const Vector3D q = sv.cross(tr.e1);
    v = d.dot(q) / det;
    if (v < 0 || u + v > 1) return false;
    t = tr.e2.dot(q) / det;
    if (t <= epsilon) return false;
    return holds(g.triangleHitBounds(i), s + d * t);
}

bool tameComponent(double x) {
    const double a = std::fabs(x);
    return a == 0 || (a >= 1e-100 && a <= 1e100);
}

// Rays for which the hierarchy's walk is exact (see the top of the file).
bool walkable(const MeshData& g, const Point3D& s, const Vector3D& d, double epsilon) {
    const double b = g.searchStartBound;
    return g.searchable && epsilon >= 0 && std::fabs(s.x) <= b && std::fabs(s.y) <= b &&
           std::fabs(s.z) <= b && tameComponent(d.x) && tameComponent(d.y) && tameComponent(d.z);
}

// The vertices, to be placed.
PointSet vertexSet(const MeshData& g) {
    PointSet set(int(g.vertexList.size()));
    std::copy(g.vertexList.begin(), g.vertexList.end(), set.points.begin());
    return set;
}

// The extent around the points of set, placed.
void placedExtent(PointSet set, const AffineMatrix& placed, BoxExtent& out) {
    set.transformAll(placed);
    out = BoxExtent();
    out.build(set, EXTENT_MARGIN);
}

} // namespace

Mesh::Mesh() : geometryData(std::make_shared<MeshData>()) {}

Mesh::Mesh(const std::string& name, MeshFileType type) : Mesh() {
    readFromFile(name, type);
}

Mesh::Mesh(std::shared_ptr<const MeshData> geometry, const std::string& name)
    : fileName(name), geometryData(geometry ? std::move(geometry) : std::make_shared<MeshData>()) {}

void Mesh::releaseData() {
    auto none = std::make_shared<MeshData>();
    none->triangulated = geometryData->triangulated;
    geometryData = std::move(none);
}

void Mesh::triangulate() {
    if (geometryData->triangulated) return;
    // The geometry may be shared: triangulate a copy of it.
    auto copy = std::make_shared<MeshData>(*geometryData);
    copy->triangulate();
    copy->prepare();
    geometryData = std::move(copy);
}

void Mesh::makeExtent() {
    classifyInverse();
    auto e = std::make_unique<BoxExtent>();
    placedExtent(vertexSet(*geometryData), transformation, *e);
    extent = std::move(e);
}

// A moment of the shutter interval needs its extent at once for every block, so a large mesh
// does not transform all its vertices then: the box of the placed corners of their box holds
// theirs. The larger box lets more rays on to the faces, but none that could be hit there, as
// long as the mesh's hit margin, placed, stays well inside the extent's margin: every record
// lies within that of a face, and a face lies within the vertices' box.
bool Mesh::makeExtentFor(const AffineMatrix& placed, BoxExtent& out) const {
    const MeshData& g = *geometryData;
    double norm = 0;
    for (int row = 0; row < 3; ++row)
        norm = std::max(norm, std::fabs(placed.m[row]) + std::fabs(placed.m[4 + row]) +
                                  std::fabs(placed.m[8 + row]));
    if (g.vertexList.size() <= 8 || !(norm * g.hitMargin <= EXTENT_MARGIN / 20)) {
        placedExtent(vertexSet(g), placed, out);
        return true;
    }
    const Box& b = g.vertexBounds;
    PointSet corners(8);
    for (int c = 0; c < 8; ++c)
        corners.points[std::size_t(c)] = Point3D(
            c & 1 ? b.hi[0] : b.lo[0], c & 2 ? b.hi[1] : b.lo[1], c & 4 ? b.hi[2] : b.lo[2]);
    placedExtent(std::move(corners), placed, out);
    return true;
}

void Mesh::drawOpenGL(ObjectPainter& painter) const {
    if (isEmpty()) return;
    const MeshData& g = *geometryData;
    setGLMaterial(painter);
    painter.pushTransformation(transformation);
    std::vector<Point3D> points;
    std::vector<Vector3D> normals;
    for (const MeshFace& f : g.faceList) {
        const FaceCorner* c = g.corners(f);
        points.resize(std::size_t(f.cornerCount));
        normals.resize(std::size_t(f.cornerCount));
        for (int i = 0; i < f.cornerCount; ++i) {
            points[std::size_t(i)] = g.vertexList[std::size_t(c[i].vertexIndex)];
            normals[std::size_t(i)] = g.normalList[std::size_t(c[i].normalIndex)];
        }
        painter.polygon(f.cornerCount, points.data(), normals.data());
    }
    painter.popTransformation();
}

bool Mesh::hit(const Ray& ray, HitList& inter) const {
    return hitWith(ray, false, inter);
}

bool Mesh::hitEveryTriangle(const Ray& ray, HitList& inter) const {
    return hitWith(ray, true, inter);
}

bool Mesh::hitWith(const Ray& ray, bool everyTriangle, HitList& inter) const {
    const Extent* e = extentFor(ray);
    if (e && !e->intersects(ray)) return false;
    Point3D s;
    Vector3D d;
    localRay(ray, s, d);
    if (!geometryData->triangulated) return convexHits(s, d, inter);
    const double epsilon = ray.hitContext ? ray.hitContext->meshEpsilon : DEFAULT_MESH_EPSILON;
    return triangleHits(s, d, epsilon, everyTriangle, inter);
}

HitRecord Mesh::triangleRecord(int i, const Point3D& s, const Vector3D& d, double t, double u,
                               double v) const {
    const MeshData& g = *geometryData;
    HitRecord h;
    h.hitTime = t;
    h.hitObject = this;
    h.surface = i;
    h.hitPoint = s + d * t;
    h.baryU = u;
    h.baryV = v;
    if (smoothShading) {
        const FaceCorner* c = g.triangleList[std::size_t(i)].corners;
        const Vector3D& n0 = g.normalList[std::size_t(c[0].normalIndex)];
        const Vector3D& n1 = g.normalList[std::size_t(c[1].normalIndex)];
        const Vector3D& n2 = g.normalList[std::size_t(c[2].normalIndex)];
        h.hitNormal = n0 * (1 - u - v) + n1 * u + n2 * v;
    } else {
        const MeshData::TriangleEdges& tr = g.triangleEdges[std::size_t(i)];
        h.hitNormal = tr.e1.cross(tr.e2);
    }
    return h;
}

// The first record of the sorted list is the nearest one, entering; once the list is full,
// which of several records at the nearest time comes first depends on what it held before, so
// a tie there is left to the whole list.
bool Mesh::firstHit(const Ray& ray, HitList& inter) const {
    const MeshData& g = *geometryData;
    if (!g.triangulated) return hit(ray, inter);
    const Extent* e = extentFor(ray);
    if (e && !e->intersects(ray)) return false;
    Point3D s;
    Vector3D d;
    localRay(ray, s, d);
    const double epsilon = ray.hitContext ? ray.hitContext->meshEpsilon : DEFAULT_MESH_EPSILON;
    if (!walkable(g, s, d, epsilon)) return triangleHits(s, d, epsilon, true, inter);

    double bestT = std::numeric_limits<double>::infinity(), bestU = 0, bestV = 0;
    std::int32_t best = -1;
    bool tie = false;
    double tMax = bestT;
    g.triangleHierarchy.nearest(RaySlabs(s, d), tMax, [&](std::int32_t i, double& limit) {
        double t, u, v;
        if (!testTriangle(g, i, s, d, epsilon, t, u, v)) return;
        if (best >= 0 && t == bestT) {
            tie = true;
        } else if (t < bestT) {
            bestT = t, bestU = u, bestV = v, best = i;
            tie = false;
            limit = t;
        }
    });
    if (best < 0) return false;
    if (tie) return triangleHits(s, d, epsilon, false, inter);
    inter.hits[0] = triangleRecord(best, s, d, bestT, bestU, bestV);
    inter.hits[0].isEntering = true;
    inter.numHits = 1;
    return true;
}

bool Mesh::triangleHits(const Point3D& s, const Vector3D& d, double epsilon, bool everyTriangle,
                        HitList& inter) const {
    const MeshData& g = *geometryData;
    inter.numHits = 0;
    auto append = [&](int i, double t, double u, double v) {
        inter.append(triangleRecord(i, s, d, t, u, v));
    };

    bool walked = false;
    if (!everyTriangle && walkable(g, s, d, epsilon)) {
        struct Found {
            std::int32_t triangle;
            double t, u, v;
        } found[WALK_RECORDS];
        int n = 0;
        const bool tooMany = g.triangleHierarchy.any(
            RaySlabs(s, d), std::numeric_limits<double>::infinity(), [&](std::int32_t i) {
                double t, u, v;
                if (!testTriangle(g, i, s, d, epsilon, t, u, v)) return false;
                if (n == WALK_RECORDS) return true;
                found[n++] = {i, t, u, v};
                return false;
            });
        if (!tooMany) {
            for (int k = 1; k < n; ++k) {
                const Found f = found[k];
                int j = k - 1;
                for (; j >= 0 && found[j].triangle > f.triangle; --j) found[j + 1] = found[j];
                found[j + 1] = f;
            }
            for (int k = 0; k < n; ++k)
                append(found[k].triangle, found[k].t, found[k].u, found[k].v);
            walked = true;
        }
    }
    if (!walked) {
        const int count = g.triangleCount();
        for (int i = 0; i < count; ++i) {
            double t, u, v;
            if (testTriangle(g, i, s, d, epsilon, t, u, v)) append(i, t, u, v);
        }
    }
    if (inter.numHits < 1) return false;

    // Stable: a record moves only past later ones whose time is strictly smaller.
    for (int k = 1; k < inter.numHits; ++k) {
        const HitRecord h = inter.hits[k];
        int j = k - 1;
        for (; j >= 0 && inter.hits[j].hitTime > h.hitTime; --j) inter.hits[j + 1] = inter.hits[j];
        inter.hits[j + 1] = h;
    }
    for (int k = 0; k < inter.numHits; ++k) inter.hits[k].isEntering = k % 2 == 0;
    // Only a negative meshEpsilon lets a record behind the start in: the records up to the
    // first of them go, the rest keep their flags.
    int firstBehind = -1;
    for (int k = 0; k < inter.numHits && firstBehind < 0; ++k)
        if (inter.hits[k].hitTime < 0) firstBehind = k;
    if (firstBehind >= 0) {
        const int keep = inter.numHits - firstBehind - 1;
        for (int k = 0; k < keep; ++k) inter.hits[k] = inter.hits[firstBehind + 1 + k];
        inter.numHits = keep;
    }
    return inter.numHits > 0;
}

bool Mesh::convexHits(const Point3D& s, const Vector3D& d, HitList& inter) const {
    const MeshData& g = *geometryData;
    double tIn = -1e100, tOut = 1e100;
    int inFace = -1, outFace = -1;
    const int faces = g.faceCount();
    for (int k = 0; k < faces; ++k) {
        const FaceCorner& c = g.corners(g.faceList[std::size_t(k)])[0];
        const Vector3D& n = g.normalList[std::size_t(c.normalIndex)];
        const Point3D& p0 = g.vertexList[std::size_t(c.vertexIndex)];
        const double numer = n.dot(p0 - s);
        const double denom = n.dot(d);
        if (absValue(denom) < 1e-12) {
            if (numer < 0) return false; // outside this face's plane all along
        } else {
            const double t = numer / denom;
            if (denom > 0) {
                if (t < tOut) tOut = t, outFace = k;
            } else if (t > tIn) {
                tIn = t, inFace = k;
            }
        }
        if (tIn >= tOut) return false;
    }
    // A side that no face bounded (a ray parallel to every face) gives no record.
    inter.numHits = 0;
    auto add = [&](double t, int face, bool entering) {
        const Point3D p = s + d * t;
        if (!holds(g.hitBounds, p)) return;
        HitRecord h;
        h.hitTime = t;
        h.hitObject = this;
        h.surface = face;
        h.isEntering = entering;
        h.hitPoint = p;
        const FaceCorner& c = g.corners(g.faceList[std::size_t(face)])[0];
        h.hitNormal = g.normalList[std::size_t(c.normalIndex)];
        inter.append(h);
    };
    if (tIn > 0 && inFace >= 0) add(tIn, inFace, true);
    if (tOut > 0 && outFace >= 0) add(tOut, outFace, false);
    return inter.numHits > 0;
}

void Mesh::surfaceCoordinates(const HitRecord& h, double& u, double& v) const {
    // The mapping takes the hit point for a direction; beyond the unit sphere acos would have
    // no value.
    const double z = std::clamp(h.hitPoint.z, -1.0, 1.0);
    double r, theta, phi;
    toSpherical(h.hitPoint.x, h.hitPoint.y, z, r, theta, phi);
    u = theta / (2 * PI);
    v = phi / PI;
}

bool Mesh::localBounds(Box& box) const {
    const MeshData& g = *geometryData;
    if (g.vertexList.empty())
        box = {{0, 0, 0}, {0, 0, 0}}; // no ray meets its empty extent
    else
        box = g.hitBounds;
    return true;
}
