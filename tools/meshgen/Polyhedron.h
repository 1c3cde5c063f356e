// Convex polyhedra of the built-in shapes: vertices and outward counter-clockwise polygons.
#pragma once

#include <string>
#include <vector>

#include "Vec3.h"

namespace meshgen {

struct Polyhedron {
    std::vector<Vec3> vertices;
    std::vector<std::vector<int>> faces; // vertex indices, counter-clockwise seen from outside

    // Outward unit normal of face f.
    Vec3 faceNormal(size_t f) const;
    // Moves the vertex centroid to the origin and scales the farthest vertex to distance 1.
    void centreAndScale();
    // Empty when the solid is convex, its faces planar and wound outward; else what is wrong.
    std::string checkConvex() const;
};

// All solids are centred by centreAndScale; z is the axis of the diamond and the pyramid.
Polyhedron makeTetrahedron();
Polyhedron makeOctahedron();
Polyhedron makeIcosahedron();
Polyhedron makeDodecahedron();
Polyhedron makeBuckyball();
Polyhedron makeDiamond();
Polyhedron makePyramid();

} // namespace meshgen
