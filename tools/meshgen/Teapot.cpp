// Tessellation of the teapot's patches: a fixed grid per part, orientation checked per patch,
// degenerate triangles at the poles left out.
#include "Teapot.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace meshgen {

namespace {

bool readWord(std::istream& in, std::string& word) {
    return static_cast<bool>(in >> word);
}

bool readInteger(std::istream& in, long& value) {
    std::string word;
    if (!readWord(in, word)) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(word.c_str(), &end, 10);
    return errno == 0 && end != word.c_str() && *end == '\0';
}

bool readReal(std::istream& in, double& value) {
    std::string word;
    if (!readWord(in, word)) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(word.c_str(), &end);
    return errno == 0 && end != word.c_str() && *end == '\0' && std::isfinite(value);
}

} // namespace

bool readBezierPatches(const std::string& path, std::vector<BezierPatch>& patches,
                       std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "can't open patch file [" + path + "]";
        return false;
    }
    std::string data, line;
    while (std::getline(file, line)) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line[first] != '#') data += line + "\n";
    }
    std::istringstream in(data);
    error = "malformed patch file [" + path + "]";
    long patchCount = 0, pointCount = 0;
    const long limit = 100000;
    if (!readInteger(in, patchCount) || !readInteger(in, pointCount) || patchCount < 1 ||
        patchCount > limit || pointCount < 1 || pointCount > limit)
        return false;
    std::vector<long> indices(16 * patchCount);
    for (long& index : indices)
        if (!readInteger(in, index) || index < 1 || index > pointCount) return false;
    std::vector<Vec3> points(pointCount);
    for (Vec3& p : points)
        if (!readReal(in, p.x) || !readReal(in, p.y) || !readReal(in, p.z)) return false;
    std::string rest;
    if (readWord(in, rest)) return false;
    patches.assign(patchCount, {});
    for (long k = 0; k < 16 * patchCount; ++k)
        patches[k / 16].control[k % 16] = points[indices[k] - 1];
    error.clear();
    return true;
}

namespace {

struct PatchPoint {
    Vec3 position, du, dv, duv;
};

void bernstein(double t, double b[4], double db[4]) {
    double s = 1 - t;
    b[0] = s * s * s;
    b[1] = 3 * t * s * s;
    b[2] = 3 * t * t * s;
    b[3] = t * t * t;
    db[0] = -3 * s * s;
    db[1] = 3 * s * s - 6 * t * s;
    db[2] = 6 * t * s - 3 * t * t;
    db[3] = 3 * t * t;
}

PatchPoint evaluate(const BezierPatch& patch, double u, double v) {
    double bu[4], dbu[4], bv[4], dbv[4];
    bernstein(u, bu, dbu);
    bernstein(v, bv, dbv);
    PatchPoint p;
    for (int i = 0; i < 4; ++i) {
        Vec3 row, rowDu;
        for (int j = 0; j < 4; ++j) {
            row = row + bu[j] * patch.control[4 * i + j];
            rowDu = rowDu + dbu[j] * patch.control[4 * i + j];
        }
        p.position = p.position + bv[i] * row;
        p.du = p.du + bv[i] * rowDu;
        p.dv = p.dv + dbv[i] * row;
        p.duv = p.duv + dbv[i] * rowDu;
    }
    return p;
}

const double vanishing = 1e-9;

// The unit normal du x dv. Where a patch edge collapses to a point (the lid's knob and the
// bottom's centre), du (or dv) vanishes along it; du there grows like v * duv (or like
// (v - 1) * duv at v = 1), which gives the limit duv x dv with that sign.
bool unitNormal(const PatchPoint& p, double u, double v, Vec3& normal) {
    Vec3 n = cross(p.du, p.dv);
    if (length(p.du) < vanishing)
        n = (v < 0.5 ? 1.0 : -1.0) * cross(p.duv, p.dv);
    else if (length(p.dv) < vanishing)
        n = (u < 0.5 ? 1.0 : -1.0) * cross(p.du, p.duv);
    if (length(n) < vanishing) return false;
    normal = normalized(n);
    return true;
}

// Patches by part, in the order of the patch file, with the grid of each: nu steps along u and
// nv along v. The counts follow the length of the control polygon in each direction at about
// 0.085 units per step, equal along the edges that neighbouring patches share, which gives
// about 37 000 triangles. The body's outward side faces away from the z axis; the other
// parts' orientation comes from a ray-parity test.
struct PartGrid {
    const char* name;
    int firstPatch, lastPatch;
    int nu, nv;
    bool facesAwayFromAxis;
};
const PartGrid partGrids[] = {
    {"rim", 0, 3, 41, 5, false},       {"body", 4, 7, 41, 20, true},
    {"body", 8, 11, 41, 14, true},     {"handle", 12, 13, 12, 23, false},
    {"handle", 14, 15, 12, 22, false}, {"spout", 16, 17, 26, 46, false},
    {"spout", 18, 19, 26, 8, false},   {"lid", 20, 23, 27, 26, false},
    {"lid", 24, 27, 27, 18, false},    {"bottom", 28, 31, 41, 22, false},
};
const int teapotPatchCount = 32;

struct GridPatch {
    std::vector<ObjCorner> corners; // (nv + 1) rows of (nu + 1) samples
    std::vector<std::array<int, 3>> triangles;
};

bool tessellatePatch(const BezierPatch& patch, int nu, int nv, GridPatch& grid) {
    for (int i = 0; i <= nv; ++i)
        for (int j = 0; j <= nu; ++j) {
            double u = double(j) / nu, v = double(i) / nv;
            PatchPoint p = evaluate(patch, u, v);
            ObjCorner c{p.position, {}};
            if (!unitNormal(p, u, v, c.normal)) return false;
            grid.corners.push_back(c);
        }
    // Each grid cell (a, b, c, d) counter-clockwise in (u, v) gives (a, b, c) and (a, c, d);
    // at a collapsed edge one of the two has no area and is left out.
    auto keep = [&](int a, int b, int c) {
        Vec3 pa = grid.corners[a].position;
        if (length(cross(grid.corners[b].position - pa, grid.corners[c].position - pa)) >=
            vanishing)
            grid.triangles.push_back({a, b, c});
    };
    for (int i = 0; i < nv; ++i)
        for (int j = 0; j < nu; ++j) {
            int a = i * (nu + 1) + j, b = a + 1, c = b + nu + 1, d = a + nu + 1;
            keep(a, b, c);
            keep(a, c, d);
        }
    return true;
}

// Number of crossings of the ray from o along d with all triangles (their orientation does not
// matter here).
int crossings(const std::vector<GridPatch>& grids, Vec3 o, Vec3 d) {
    int count = 0;
    for (const GridPatch& g : grids)
        for (const auto& t : g.triangles) {
            Vec3 v0 = g.corners[t[0]].position;
            Vec3 e1 = g.corners[t[1]].position - v0, e2 = g.corners[t[2]].position - v0;
            Vec3 p = cross(d, e2);
            double det = dot(e1, p);
            if (std::fabs(det) < 1e-15) continue;
            Vec3 s = o - v0;
            double u = dot(s, p) / det;
            if (u < 0 || u > 1) continue;
            Vec3 q = cross(s, e1);
            double v = dot(d, q) / det;
            if (v < 0 || u + v > 1) continue;
            if (dot(e2, q) / det > 0) ++count;
        }
    return count;
}

// +1 when the patch's du x dv points outward, -1 when inward, 0 when undecided. Body patches:
// the normal at sample points must point away from the z axis. Others: a point just off the
// surface along the normal is outside when most rays from it cross the teapot an even number
// of times. The rays leave on the normal's side, so none grazes the patch itself; the teapot is
// open (spout, the gap around the lid) and its parts overlap, so single rays can be wrong and
// only a clear majority counts.
int orientation(const BezierPatch& patch, bool facesAwayFromAxis,
                const std::vector<GridPatch>& grids, int& outsideVotes, int& votes) {
    static const Vec3 directions[] = {{0.3, 0.5, 0.81},   {-0.6, 0.2, 0.77},  {0.7, -0.7, 0.1},
                                      {-0.2, -0.9, -0.4}, {0.55, 0.3, -0.78}, {-0.8, 0.5, -0.33},
                                      {0.1, 0.95, -0.3}};
    outsideVotes = votes = 0;
    for (double u : {0.25, 0.5, 0.75})
        for (double v : {0.25, 0.5, 0.75}) {
            PatchPoint p = evaluate(patch, u, v);
            Vec3 n;
            if (!unitNormal(p, u, v, n)) continue;
            if (facesAwayFromAxis) {
                ++votes;
                if (dot(n, Vec3{p.position.x, p.position.y, 0}) > 0) ++outsideVotes;
                continue;
            }
            Vec3 o = p.position + 1e-3 * n;
            for (Vec3 d : directions) {
                d = normalized(d);
                if (dot(d, n) < 0) d = d - (2 * dot(d, n)) * n;
                ++votes;
                if (crossings(grids, o, d) % 2 == 0) ++outsideVotes;
            }
        }
    if (facesAwayFromAxis) return outsideVotes == votes ? 1 : outsideVotes == 0 ? -1 : 0;
    if (4 * outsideVotes >= 3 * votes) return 1;
    if (4 * outsideVotes <= votes) return -1;
    return 0;
}

} // namespace

bool tessellateTeapot(const std::vector<BezierPatch>& patches, TeapotMesh& mesh,
                      std::string& error) {
    if (patches.size() != teapotPatchCount) {
        error = "the teapot has " + std::to_string(teapotPatchCount) + " patches, not " +
                std::to_string(patches.size());
        return false;
    }
    std::vector<GridPatch> grids(patches.size());
    std::vector<const PartGrid*> partOf(patches.size());
    for (const PartGrid& part : partGrids)
        for (int k = part.firstPatch; k <= part.lastPatch; ++k) {
            partOf[k] = &part;
            if (!tessellatePatch(patches[k], part.nu, part.nv, grids[k])) {
                error = "patch " + std::to_string(k) + " has no normal somewhere";
                return false;
            }
        }
    mesh = {};
    for (size_t k = 0; k < patches.size(); ++k) {
        int outside = 0, votes = 0;
        int sign = orientation(patches[k], partOf[k]->facesAwayFromAxis, grids, outside, votes);
        if (sign == 0) {
            error = "the orientation of patch " + std::to_string(k) + " is unclear (" +
                    std::to_string(outside) + " of " + std::to_string(votes) + " votes outside)";
            return false;
        }
        if (sign < 0) mesh.flippedPatches.push_back(int(k));
        if (mesh.groups.empty() || mesh.groups.back().name != partOf[k]->name)
            mesh.groups.push_back({partOf[k]->name, {}});
        for (const auto& t : grids[k].triangles) {
            std::array<ObjCorner, 3> corners = {grids[k].corners[t[0]], grids[k].corners[t[1]],
                                                grids[k].corners[t[2]]};
            if (sign < 0) {
                std::swap(corners[1], corners[2]);
                for (ObjCorner& c : corners) c.normal = -c.normal;
            }
            mesh.groups.back().triangles.push_back(corners);
            ++mesh.triangleCount;
        }
    }
    return true;
}

} // namespace meshgen
