// Mesh geometry: faces, triangulation, the bounds and the triangle search.
#include "objects/MeshData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>

#include "objects/EarCutting.h"

// Builds the lists the hit tests read. Faces share one corner list: addFace extends it and hands
// back a pointer for the caller to fill, good until the next addFace, which may move the list.
// triangulate then cuts the faces into triangleList, and prepare derives bounds, edges and
// hierarchy from the lists as they stand. prepare therefore comes last, and has to run again once
// vertices or triangles change; run before triangulate, it stops after the bounds.
FaceCorner* MeshData::addFace(int n) {
    MeshFace f;
    f.cornerCount = n;
    f.firstCorner = std::int32_t(cornerList.size());
    faceList.push_back(f);
    cornerList.resize(cornerList.size() + std::size_t(n));
    return cornerList.data() + f.firstCorner;
}

// Cutting and the hit tests index the lists without checking, so a false here means the mesh must
// not be used. No corners at all gives true.
bool MeshData::indicesInRange() const {
    for (const FaceCorner& c : cornerList)
        if (c.vertexIndex < 0 || c.vertexIndex >= vertexCount() || c.normalIndex < 0 ||
            c.normalIndex >= normalCount())
            return false;
    return true;
}

namespace {
// Faces with more corners are cut with the heap, smaller ones by scanning.
constexpr int SCAN_CORNERS = 16;
} // namespace

void MeshData::triangulate() {
    std::cout << "Triangulating mesh, " << std::flush;
    std::size_t count = 0;
    // A polygon of n corners cuts into n - 2 triangles, a quad into 2; the sum only sizes the
    // reservation.
    for (const MeshFace& f : faceList)
        if (f.cornerCount > 2) count += std::size_t(f.cornerCount - 2);
    triangleList.clear();
    triangleList.reserve(count);

    std::vector<Point2D> flat;
    std::vector<std::array<int, 3>> cuts;
    for (const MeshFace& f : faceList) {
        const int n = f.cornerCount;
        if (n < 3) continue;
        const FaceCorner* c = corners(f);
        // Newell's normal chooses the plane to project on: the one the polygon is least
        // foreshortened in, dropping x, then y, on ties.
        double nx = 0, ny = 0, nz = 0;
        // For the square (0,0,0), (1,0,0), (1,1,0), (0,1,0) only the third edge adds to nz: (1 -
        // 0) * (1 + 1) = 2, twice the area, positive because the corners run counter-clockwise
        // seen from +z.
        for (int i = 0; i < n; ++i) {
            const Point3D& p = vertexList[std::size_t(c[i].vertexIndex)];
            const Point3D& q = vertexList[std::size_t(c[(i + 1) % n].vertexIndex)];
            nx += (p.y - q.y) * (p.z + q.z);
            ny += (p.z - q.z) * (p.x + q.x);
            nz += (p.x - q.x) * (p.y + q.y);
        }
        const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
        flat.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const Point3D& p = vertexList[std::size_t(c[i].vertexIndex)];
            // The pairs are taken cyclically, (y,z), (z,x), (x,y), so a face whose dropped normal
            // component is positive stays counter-clockwise in the plane; swapping a pair would
            // mirror it.
            if (ax >= ay && ax >= az)
                flat[std::size_t(i)] = {p.y, p.z};
            else if (ay >= az)
                flat[std::size_t(i)] = {p.z, p.x};
            else
                flat[std::size_t(i)] = {p.x, p.y};
        }
        cuts.clear();
        if (n <= SCAN_CORNERS)
            cutEarsByScanning(flat.data(), n, cuts);
        else
            cutEars(flat.data(), n, cuts);
        // A cut holds positions within this face, so they go through c; copying whole corners
        // keeps each vertex with its normal.
        for (const auto& t : cuts) triangleList.push_back({{c[t[0]], c[t[1]], c[t[2]]}});
    }
    triangulated = true;
    std::cout << "done (" << triangleList.size() << " triangles generated)." << std::endl;
}

Box MeshData::triangleHitBounds(int i) const {
    const MeshTriangle& t = triangleList[std::size_t(i)];
    Box b = Box::empty();
    for (const FaceCorner& c : t.corners) {
        const Point3D& p = vertexList[std::size_t(c.vertexIndex)];
        b.grow({{p.x, p.y, p.z}, {p.x, p.y, p.z}});
    }
    for (int k = 0; k < 3; ++k) {
        b.lo[k] -= hitMargin;
        b.hi[k] += hitMargin;
    }
    return b;
}

// Why the margins are what they are: see Mesh.cpp, where the hit tests rely on them.
void MeshData::prepare() {
    vertexBounds = Box::empty();
    for (const Point3D& p : vertexList) vertexBounds.grow({{p.x, p.y, p.z}, {p.x, p.y, p.z}});
    hitBounds = vertexBounds;
    hitMargin = 0;
    // Cleared before the early returns below, which thus leave rays to the loop over the
    // triangles.
    searchable = false;
    triangleEdges.clear();
    triangleHierarchy.clear();
    if (vertexList.empty()) return;

    double size = 0;
    for (int k = 0; k < 3; ++k) size = std::max(size, vertexBounds.hi[k] - vertexBounds.lo[k]);
    // A unit cube at the origin gets 1e-6 + 1e-9. The second term keeps a margin for a small mesh
    // far out, where rounding grows with the coordinates.
    hitMargin = 1e-6 * size + 1e-9 * vertexBounds.maxAbs();
    for (int k = 0; k < 3; ++k) {
        hitBounds.lo[k] -= hitMargin;
        hitBounds.hi[k] += hitMargin;
    }
    if (!triangulated || triangleList.empty()) return;

    triangleEdges.resize(triangleList.size());
    for (std::size_t i = 0; i < triangleList.size(); ++i) {
        const MeshTriangle& t = triangleList[i];
        const Point3D& v0 = vertexList[std::size_t(t.corners[0].vertexIndex)];
        const Point3D& v1 = vertexList[std::size_t(t.corners[1].vertexIndex)];
        const Point3D& v2 = vertexList[std::size_t(t.corners[2].vertexIndex)];
        triangleEdges[i] = {v0, v1 - v0, v2 - v0};
    }

    const double reach = hitBounds.maxAbs();
    // Written as a negation so that an undefined reach returns too. The edges are already filled,
    // and the loop over the triangles needs no more.
    if (!(reach >= 1e-100 && reach <= 1e100)) return;
    searchStartBound = 1048576.0 * reach;
    // With reach 1, rays may start up to 1048576 out and the margin is about 1.9e-9.
    searchMargin = 16 * 0x1p-53 * (reach + searchStartBound);
    std::vector<Box> boxes(triangleList.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Box b = triangleHitBounds(int(i));
        for (int k = 0; k < 3; ++k) {
            b.lo[k] -= searchMargin;
            b.hi[k] += searchMargin;
        }
        boxes[i] = b;
    }
    // Box i belongs to triangle i, so the index the walk hands out serves triangleList and
    // triangleEdges directly.
    triangleHierarchy.build(boxes);
    searchable = true;
}
