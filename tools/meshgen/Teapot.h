// The teapot: its bicubic Bezier patches read from text, tessellated into outward triangles with
// vertex normals from the patch derivatives.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "MeshWriters.h"
#include "Vec3.h"

namespace meshgen {

struct BezierPatch {
    std::array<Vec3, 16> control; // row by row; u runs along a row, v from row to row
};

// Reads the patch file: comment lines starting with "#", then the patch and point counts, 16
// one-based point indices per patch, x y z per point. False with the reason in error.
bool readBezierPatches(const std::string& path, std::vector<BezierPatch>& patches,
                       std::string& error);

struct TeapotMesh {
    std::vector<ObjGroup> groups; // one per part: rim, body, handle, spout, lid, bottom
    std::vector<int> flippedPatches;
    size_t triangleCount = 0;
};

// Tessellates the 32 patches of the teapot; false with the reason in error.
bool tessellateTeapot(const std::vector<BezierPatch>& patches, TeapotMesh& mesh,
                      std::string& error);

} // namespace meshgen
