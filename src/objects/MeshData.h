// A mesh's geometry, made once and shared: vertices, normals, faces, triangles, their hierarchy.
#pragma once

#include <cstdint>
#include <vector>

#include "math/Point3D.h"
#include "math/Vector3D.h"
#include "objects/BoundingVolumeHierarchy.h"
#include "objects/Box.h"

// One corner of a polygon: indices into the vertex and the normal list, from 0.
struct FaceCorner {
    std::int32_t vertexIndex = 0;
    std::int32_t normalIndex = 0;
};

// A polygon: cornerCount corners, counter-clockwise seen from outside, from firstCorner on in
// the corner list.
struct MeshFace {
    std::int32_t cornerCount = 0;
    std::int32_t firstCorner = 0;
};

// A triangle cut from a polygon: copies of three of its corners.
struct MeshTriangle {
    FaceCorner corners[3];
};

class MeshData {
public:
    std::vector<Point3D> vertexList;
    std::vector<Vector3D> normalList;
    std::vector<MeshFace> faceList;
    std::vector<FaceCorner> cornerList; // the faces' corners, face after face
    std::vector<MeshTriangle> triangleList;
    bool triangulated = false;

    int vertexCount() const { return int(vertexList.size()); }
    int normalCount() const { return int(normalList.size()); }
    int faceCount() const { return int(faceList.size()); }
    int triangleCount() const { return int(triangleList.size()); }
    bool isEmpty() const { return vertexList.empty() || normalList.empty() || faceList.empty(); }
    const FaceCorner* corners(const MeshFace& f) const { return cornerList.data() + f.firstCorner; }
    // Appends a face of n corners (filled in by the caller) and returns them.
    FaceCorner* addFace(int n);
    // Whether every corner names an existing vertex and normal.
    bool indicesInRange() const;

    // Cuts every face into triangles in the order of cutEars, with the messages of
    // triangulation; the search is made by prepare().
    void triangulate();
    // After the lists are complete: the bounds, and the triangle search when triangulated.
    void prepare();

    // --- what hits use, made by prepare() ---

    // The box of all vertices (empty for none), and it grown by the margin within which a hit
    // test may report a hit off its triangle or polygon: hits farther off are not real ones
    // but rounding of nearly parallel rays (see Mesh::hit).
    Box vertexBounds = Box::empty();
    Box hitBounds = Box::empty();
    double hitMargin = 0;

    // A triangle as its test uses it: the first vertex and the two edges from it.
    struct TriangleEdges {
        Point3D v0;
        Vector3D e1, e2;
    };
    std::vector<TriangleEdges> triangleEdges;
    // Over the triangles' boxes grown by hitMargin and then by searchMargin; usable for rays
    // that start within searchStartBound of the origin in every coordinate (see Mesh.cpp).
    BoundingVolumeHierarchy triangleHierarchy;
    bool searchable = false;
    double searchMargin = 0;
    double searchStartBound = 0;

    // Triangle i's vertex box grown by hitMargin, as the test checks it.
    Box triangleHitBounds(int i) const;
};
