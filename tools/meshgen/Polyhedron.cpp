// Construction of the convex built-in solids from coordinates made with square roots only, so
// the numbers do not depend on the mathematical library.
#include "Polyhedron.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace meshgen {

Vec3 Polyhedron::faceNormal(size_t f) const {
    return normalized(newellNormal(vertices, faces[f]));
}

void Polyhedron::centreAndScale() {
    Vec3 c;
    for (const Vec3& v : vertices) c = c + v;
    c = (1.0 / static_cast<double>(vertices.size())) * c;
    double r = 0;
    for (Vec3& v : vertices) {
        v = v - c;
        r = std::max(r, length(v));
    }
    for (Vec3& v : vertices) v = (1.0 / r) * v;
}

std::string Polyhedron::checkConvex() const {
    const double tolerance = 1e-9;
    Vec3 inside;
    for (const Vec3& v : vertices) inside = inside + v;
    inside = (1.0 / static_cast<double>(vertices.size())) * inside;
    std::ostringstream problem;
    for (size_t f = 0; f < faces.size(); ++f) {
        Vec3 n = newellNormal(vertices, faces[f]);
        if (length(n) < tolerance) {
            problem << "face " << f << " has no area";
            return problem.str();
        }
        n = normalized(n);
        double d = dot(n, vertices[faces[f][0]]);
        for (int c : faces[f])
            if (std::fabs(dot(n, vertices[c]) - d) > tolerance) {
                problem << "face " << f << " is not planar";
                return problem.str();
            }
        if (dot(n, inside) - d >= 0) {
            problem << "face " << f << " is wound inward";
            return problem.str();
        }
        for (size_t v = 0; v < vertices.size(); ++v)
            if (dot(n, vertices[v]) - d > tolerance) {
                problem << "vertex " << v << " lies outside the plane of face " << f;
                return problem.str();
            }
    }
    return {};
}

namespace {

const double goldenRatio = (1 + std::sqrt(5.0)) / 2;

// Reverses every face whose Newell normal points towards the vertex centroid; right for convex
// solids, whose centroid lies inside.
void orientOutward(Polyhedron& p) {
    Vec3 inside;
    for (const Vec3& v : p.vertices) inside = inside + v;
    inside = (1.0 / static_cast<double>(p.vertices.size())) * inside;
    for (auto& face : p.faces)
        if (dot(newellNormal(p.vertices, face), p.vertices[face[0]] - inside) < 0)
            std::reverse(face.begin(), face.end());
}

// A solid all of whose faces are equilateral triangles: its edges are the shortest vertex
// pairs and its faces the triangles of edges (true for the tetrahedron, octahedron and
// icosahedron).
Polyhedron deltahedron(std::vector<Vec3> vertices) {
    Polyhedron p;
    p.vertices = std::move(vertices);
    size_t n = p.vertices.size();
    double shortest = 1e300;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            Vec3 d = p.vertices[i] - p.vertices[j];
            shortest = std::min(shortest, dot(d, d));
        }
    auto edge = [&](size_t i, size_t j) {
        Vec3 d = p.vertices[i] - p.vertices[j];
        return dot(d, d) < shortest * (1 + 1e-9);
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k)
                if (edge(i, j) && edge(j, k) && edge(i, k))
                    p.faces.push_back({int(i), int(j), int(k)});
    orientOutward(p);
    p.centreAndScale();
    return p;
}

// The faces around vertex v of a closed outward triangle mesh, counter-clockwise seen from
// outside: after the face (v, a, b) comes the face (v, b, c). neighbours receives a, b, c, ...
std::vector<int> facesAround(const Polyhedron& p, int v, std::vector<int>& neighbours) {
    // The corners after v in triangle f, when v is one of its corners.
    auto rotated = [&](size_t f, int& a, int& b) {
        const auto& t = p.faces[f];
        for (int k = 0; k < 3; ++k)
            if (t[k] == v) {
                a = t[(k + 1) % 3];
                b = t[(k + 2) % 3];
                return true;
            }
        return false;
    };
    std::vector<int> around;
    neighbours.clear();
    int a = -1, b = -1;
    size_t first = 0;
    while (first < p.faces.size() && !rotated(first, a, b)) ++first;
    size_t f = first;
    while (f < p.faces.size() && around.size() < p.faces.size()) {
        around.push_back(int(f));
        neighbours.push_back(a);
        int nextA = b;
        for (f = 0; f < p.faces.size(); ++f)
            if (rotated(f, a, b) && a == nextA) break;
        if (f == first) break;
    }
    return around;
}

} // namespace

Polyhedron makeTetrahedron() {
    return deltahedron({{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}});
}

Polyhedron makeOctahedron() {
    return deltahedron({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}});
}

Polyhedron makeIcosahedron() {
    const double g = goldenRatio;
    std::vector<Vec3> v;
    for (double s : {1.0, -1.0})
        for (double t : {1.0, -1.0}) {
            v.push_back({0, s, t * g});
            v.push_back({s, t * g, 0});
            v.push_back({t * g, 0, s});
        }
    return deltahedron(v);
}

// The dual of the icosahedron: a vertex at the centre of each of its faces, a pentagon around
// each of its vertices.
Polyhedron makeDodecahedron() {
    Polyhedron ico = makeIcosahedron();
    Polyhedron p;
    for (const auto& t : ico.faces)
        p.vertices.push_back((1.0 / 3) *
                             (ico.vertices[t[0]] + ico.vertices[t[1]] + ico.vertices[t[2]]));
    std::vector<int> neighbours;
    for (int v = 0; v < int(ico.vertices.size()); ++v)
        p.faces.push_back(facesAround(ico, v, neighbours));
    orientOutward(p);
    p.centreAndScale();
    return p;
}

// The truncated icosahedron: every edge of the icosahedron cut into thirds; a pentagon around
// each icosahedron vertex, a hexagon inside each icosahedron face.
Polyhedron makeBuckyball() {
    Polyhedron ico = makeIcosahedron();
    int n = int(ico.vertices.size());
    std::vector<std::vector<int>> third(n, std::vector<int>(n, -1)); // vertex near v towards w
    Polyhedron p;
    std::vector<int> neighbours;
    for (int v = 0; v < n; ++v) {
        facesAround(ico, v, neighbours);
        std::vector<int> pentagon;
        for (int w : neighbours) {
            third[v][w] = int(p.vertices.size());
            pentagon.push_back(third[v][w]);
            p.vertices.push_back(ico.vertices[v] + (1.0 / 3) * (ico.vertices[w] - ico.vertices[v]));
        }
        p.faces.push_back(pentagon);
    }
    for (const auto& t : ico.faces) {
        int a = t[0], b = t[1], c = t[2];
        p.faces.push_back(
            {third[a][b], third[b][a], third[b][c], third[c][b], third[c][a], third[a][c]});
    }
    orientOutward(p);
    p.centreAndScale();
    return p;
}

// A round brilliant simplified to eight-fold symmetry and a knife-edge girdle, 57 facets:
// crown = octagonal table, 8 star triangles, 8 bezel kites, 16 upper girdle triangles;
// pavilion = 8 main kites meeting in a pointed culet, 16 lower girdle triangles. Proportions
// (girdle radius 1): table radius 0.57, crown height 0.30 (bezels at about 35 degrees), stars
// reaching half way to the girdle, pavilion depth 0.86 (mains at about 41 degrees), lower
// girdle facets reaching 77 % of the way to the culet. Star tips and lower girdle points lie
// where neighbouring kite planes meet, which keeps every kite planar. Table towards +z.
Polyhedron makeDiamond() {
    // Directions at multiples of 22.5 degrees, from square roots alone.
    const double c1 = std::sqrt(2 + std::sqrt(2.0)) / 2, s1 = std::sqrt(2 - std::sqrt(2.0)) / 2;
    const double h = std::sqrt(2.0) / 2;
    std::vector<Vec3> dir = {{1, 0, 0}, {c1, s1, 0}, {h, h, 0}, {s1, c1, 0}};
    for (int q = 0; q < 12; ++q) dir.push_back({-dir[q].y, dir[q].x, 0}); // quarter turns
    const double tableR = 0.57, crownH = 0.30, starLength = 0.5;
    const double pavilionD = 0.86, lowerLength = 0.77;
    // A kite's side corners (at +-22.5 degrees) have their midpoint on the kite's axis line.
    const double starMid = tableR + starLength * (1 - tableR);
    const double starR = starMid / c1, starZ = crownH * (1 - starMid) / (1 - tableR);
    const double lowerMid = 1 - lowerLength;
    const double lowerR = lowerMid / c1, lowerZ = -pavilionD * (1 - lowerMid);

    Polyhedron p;
    auto at = [&](double r, int j, double z) {
        Vec3 d = dir[j % 16];
        p.vertices.push_back({r * d.x, r * d.y, z});
    };
    const int T = 0, S = 8, G = 16, L = 32, C = 40;
    for (int k = 0; k < 8; ++k) at(tableR, 2 * k, crownH);
    for (int k = 0; k < 8; ++k) at(starR, 2 * k + 1, starZ);
    for (int j = 0; j < 16; ++j) at(1, j, 0);
    for (int k = 0; k < 8; ++k) at(lowerR, 2 * k + 1, lowerZ);
    p.vertices.push_back({0, 0, -pavilionD});

    auto t = [](int k) { return T + (k + 8) % 8; };
    auto s = [](int k) { return S + (k + 8) % 8; };
    auto g = [](int j) { return G + (j + 16) % 16; };
    auto l = [](int k) { return L + (k + 8) % 8; };
    p.faces.push_back({t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7)});
    for (int k = 0; k < 8; ++k) p.faces.push_back({t(k), s(k), t(k + 1)});
    for (int k = 0; k < 8; ++k) p.faces.push_back({t(k), s(k - 1), g(2 * k), s(k)});
    for (int k = 0; k < 8; ++k) {
        p.faces.push_back({s(k), g(2 * k), g(2 * k + 1)});
        p.faces.push_back({s(k), g(2 * k + 1), g(2 * k + 2)});
    }
    for (int k = 0; k < 8; ++k) p.faces.push_back({C, l(k), g(2 * k), l(k - 1)});
    for (int k = 0; k < 8; ++k) {
        p.faces.push_back({l(k), g(2 * k + 1), g(2 * k)});
        p.faces.push_back({l(k), g(2 * k + 2), g(2 * k + 1)});
    }
    orientOutward(p);
    p.centreAndScale();
    return p;
}

// A square pyramid whose five corners all lie at distance 1 from their centroid: base half
// edge s and height h with 2 s^2 = (3/5) h^2, base edge about 1.1 times the height. Apex
// towards +z.
Polyhedron makePyramid() {
    const double height = 1.25, s = height * std::sqrt(0.3);
    Polyhedron p;
    p.vertices = {{s, s, 0}, {-s, s, 0}, {-s, -s, 0}, {s, -s, 0}, {0, 0, height}};
    p.faces = {{3, 2, 1, 0}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    orientOutward(p);
    p.centreAndScale();
    return p;
}

} // namespace meshgen
