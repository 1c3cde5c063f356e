// Writers of the mesh files, with every number in one fixed text form so the bytes are
// reproducible.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Polyhedron.h"
#include "Vec3.h"

namespace meshgen {

// printf's "%.*f" (glibc rounds exactly), with a negative zero written as zero.
std::string fixedText(double value, int decimals);

// 3VN with one normal per face, normal f being face f's outward unit normal and the normal of
// every corner of face f, so that the first corner carries the plane for the convex hit test
// and every corner shades flat. Counts one per line, a vertex or normal per line, and per face
// the lines n, its vertex indices, its normal indices; coordinates with 12 decimals.
std::string text3VN(const Polyhedron& p);
// 3DM (the reader computes the normals): counts, vertices with 12 decimals, per face the lines
// n and its vertex indices.
std::string text3DM(const Polyhedron& p);

struct ObjCorner {
    Vec3 position, normal;
};
struct ObjGroup {
    std::string name;
    std::vector<std::array<ObjCorner, 3>> triangles;
};
// OBJ with "v", "vn", "g" and "f v//n" lines, coordinates with 6 decimals (the reader keeps
// floats). Positions and normals whose written text is the same become one "v" or "vn" line;
// a triangle with two equal positions in that sense is an error (returned in error).
std::string textOBJ(const std::string& comment, const std::vector<ObjGroup>& groups,
                    std::string& error);

// Writes text into path; false with the reason in error when that fails.
bool writeFile(const std::string& path, const std::string& text, std::string& error);

} // namespace meshgen
