// GLMLib's processing: extents, unitizing, scaling, winding, normals, texture coordinates, weld.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "glm/GLMLib.h"

namespace {

float dot(const float* u, const float* v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

void cross(const float* u, const float* v, float* n) {
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
}

// A zero vector (the facet of a degenerate triangle) stays zero rather than becoming NaN.
void normalize(float* v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l == 0.0f) return;
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
}

// The facet normal of corners whose differences or products leave the float range (beyond about
// 1e19 or below 1e-19), where float arithmetic gives infinities, NaN or a lost direction.
void facetNormalInDouble(const float* const* p, float* n) {
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = double(p[1][k]) - double(p[0][k]);
        v[k] = double(p[2][k]) - double(p[0][k]);
    }
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    const double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (int k = 0; k < 3; ++k) n[k] = l > 0 && std::isfinite(l) ? float(c[k] / l) : 0.0f;
}

bool isZero(const float* v) {
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

// The smallest and largest coordinates over vertices 1 ... numvertices.
void bounds(const GLMModel* model, float* lo, float* hi) {
    const float* v = &model->vertices[3];
    std::copy(v, v + 3, lo);
    std::copy(v, v + 3, hi);
    for (std::uint32_t i = 2; i <= model->numvertices; ++i) {
        v = &model->vertices[3 * std::size_t(i)];
        for (int k = 0; k < 3; ++k) {
            if (v[k] < lo[k]) lo[k] = v[k];
            if (v[k] > hi[k]) hi[k] = v[k];
        }
    }
}

void requireVertices(const GLMModel* model, const char* operation) {
    glmRequire(model, operation, "model");
    glmRequire(model->vertices.size() >= 3 * (std::size_t(model->numvertices) + 1), operation,
               "model->vertices");
}

// The scale that brings the largest extent to 2; 1 for a model without extent (one point).
float unitScale(const float* lo, const float* hi) {
    float largest = 0.0f;
    for (int k = 0; k < 3; ++k) largest = std::max(largest, hi[k] - lo[k]);
    if (largest == 0.0f) return 1.0f;
    if (std::isinf(largest)) {
        // Bounds near the float range: their difference exists only in double.
        double wide = 0.0;
        for (int k = 0; k < 3; ++k) wide = std::max(wide, double(hi[k]) - double(lo[k]));
        return float(2.0 / wide);
    }
    return 2.0f / largest;
}

} // namespace

// The extent along an axis is max - min: the model's true size, also when it lies away from
// the origin.
void GLMLib::_glmDimensions(GLMModel* model, float* dimensions) {
    requireVertices(model, "_glmDimensions");
    glmRequire(dimensions, "_glmDimensions", "dimensions");
    if (model->numvertices == 0) {
        std::fill(dimensions, dimensions + 3, 0.0f);
        return;
    }
    float lo[3], hi[3];
    bounds(model, lo, hi);
    for (int k = 0; k < 3; ++k) dimensions[k] = hi[k] - lo[k];
}

float GLMLib::_glmUnitize(GLMModel* model) {
    requireVertices(model, "_glmUnitize");
    if (model->numvertices == 0) return 1.0f;
    float lo[3], hi[3], centre[3];
    bounds(model, lo, hi);
    for (int k = 0; k < 3; ++k) {
        centre[k] = (hi[k] + lo[k]) / 2.0f;
        if (std::isinf(centre[k])) centre[k] = hi[k] / 2.0f + lo[k] / 2.0f;
    }
    const float scale = unitScale(lo, hi);
    if (std::isinf(scale)) {
        // A model smaller than float's normal numbers: its factor exists only in double.
        double largest = 0.0;
        for (int k = 0; k < 3; ++k) largest = std::max(largest, double(hi[k]) - double(lo[k]));
        const double wide = 2.0 / largest;
        double middle[3];
        for (int k = 0; k < 3; ++k) middle[k] = (double(hi[k]) + double(lo[k])) / 2.0;
        for (std::uint32_t i = 1; i <= model->numvertices; ++i) {
            float* v = &model->vertices[3 * std::size_t(i)];
            for (int k = 0; k < 3; ++k) v[k] = float((double(v[k]) - middle[k]) * wide);
        }
        return std::numeric_limits<float>::max();
    }
    for (std::uint32_t i = 1; i <= model->numvertices; ++i) {
        float* v = &model->vertices[3 * std::size_t(i)];
        for (int k = 0; k < 3; ++k) v[k] = (v[k] - centre[k]) * scale;
    }
    return scale;
}

void GLMLib::_glmScale(GLMModel* model, float scale) {
    requireVertices(model, "_glmScale");
    for (std::uint32_t i = 1; i <= model->numvertices; ++i) {
        float* v = &model->vertices[3 * std::size_t(i)];
        for (int k = 0; k < 3; ++k) v[k] *= scale;
    }
}

void GLMLib::_glmReverseWinding(GLMModel* model) {
    glmRequire(model, "_glmReverseWinding", "model");
    for (std::uint32_t i = 0; i < model->numtriangles; ++i) {
        GLMTriangle& t = model->triangles[i];
        std::swap(t.vindices[0], t.vindices[2]);
        if (model->numnormals > 0) std::swap(t.nindices[0], t.nindices[2]);
        if (model->numtexcoords > 0) std::swap(t.tindices[0], t.tindices[2]);
    }
    for (std::size_t i = 3; i < 3 * (std::size_t(model->numfacetnorms) + 1); ++i)
        model->facetnorms[i] = -model->facetnorms[i];
    for (std::size_t i = 3; i < 3 * (std::size_t(model->numnormals) + 1); ++i)
        model->normals[i] = -model->normals[i];
}

void GLMLib::_glmFacetNormals(GLMModel* model) {
    requireVertices(model, "_glmFacetNormals");
    model->facetnorms.assign(3 * (std::size_t(model->numtriangles) + 1), 0.0f);
    model->numfacetnorms = model->numtriangles;
    for (std::uint32_t i = 0; i < model->numtriangles; ++i) {
        GLMTriangle& t = model->triangles[i];
        const float* p[3];
        for (int k = 0; k < 3; ++k) {
            glmRequire(t.vindices[k] >= 1 && t.vindices[k] <= model->numvertices,
                       "_glmFacetNormals", "triangle vertex index");
            p[k] = &model->vertices[3 * std::size_t(t.vindices[k])];
        }
        float u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = p[1][k] - p[0][k];
            v[k] = p[2][k] - p[0][k];
        }
        float* n = &model->facetnorms[3 * (std::size_t(i) + 1)];
        cross(u, v, n);
        const float squared = dot(n, n);
        if (std::isnormal(squared))
            normalize(n);
        else
            facetNormalInDouble(p, n);
        t.findex = i + 1;
    }
}

// Every triangle corner is listed with its vertex, the triangles of a vertex from the highest
// number down (the order in which the smoothed sum is added). Listing corners rather than
// triangles gives each corner of a triangle that uses one vertex twice its own normal index.
// A vertex's reference facet is that of its first triangle, or of the first one with a facet
// normal when degenerate triangles (zero facet normals) come first.
void GLMLib::_glmVertexNormal(GLMModel* model, float angle) {
    requireVertices(model, "_glmVertexNormal");
    glmRequire(!model->facetnorms.empty(), "_glmVertexNormal", "model->facetnorms");
    const std::uint32_t numtriangles = model->numtriangles;
    const std::uint32_t numvertices = model->numvertices;
    glmRequire(std::uint64_t(numtriangles) * 3 <= 0xfffffffeu, "_glmVertexNormal",
               "model->numtriangles");
    const float cosAngle = float(std::cos(double(angle) * std::numbers::pi / 180.0));

    std::vector<std::uint32_t> first(std::size_t(numvertices) + 2, 0);
    for (std::uint32_t i = 0; i < numtriangles; ++i) {
        const GLMTriangle& t = model->triangles[i];
        glmRequire(t.findex >= 1 && t.findex <= model->numfacetnorms, "_glmVertexNormal",
                   "model->facetnorms");
        for (int k = 0; k < 3; ++k) {
            glmRequire(t.vindices[k] >= 1 && t.vindices[k] <= numvertices, "_glmVertexNormal",
                       "triangle vertex index");
            ++first[t.vindices[k] + 1];
        }
    }
    for (std::size_t v = 1; v < first.size(); ++v) first[v] += first[v - 1];
    // corners[first[v] ... first[v + 1]) of vertex v, as 3 * triangle + corner, ascending.
    std::vector<std::uint32_t> corners(std::size_t(numtriangles) * 3);
    {
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (std::uint32_t i = 0; i < numtriangles; ++i)
            for (std::uint32_t k = 0; k < 3; ++k)
                corners[fill[model->triangles[i].vindices[k]]++] = 3 * i + k;
    }

    std::vector<float>& normals = model->normals;
    normals.assign(3, 0.0f);
    normals.reserve(3 * (std::size_t(numtriangles) * 3 + 1));
    const auto facet = [&](std::uint32_t corner) {
        return &model->facetnorms[3 * std::size_t(model->triangles[corner / 3].findex)];
    };
    std::vector<char> averaged;
    std::uint64_t lonely = 0;
    for (std::uint32_t v = 1; v <= numvertices; ++v) {
        const std::uint32_t begin = first[v], end = first[v + 1];
        if (begin == end) {
            if (++lonely <= 10)
                std::cerr << "GLMLib::_glmVertexNormal() -> vertex without a triangle "
                             "encountered."
                          << std::endl;
            continue;
        }
        const float* reference = facet(corners[end - 1]);
        for (std::uint32_t c = end; c-- > begin && isZero(reference);)
            if (!isZero(facet(corners[c]))) reference = facet(corners[c]);

        averaged.assign(end - begin, 0);
        float sum[3] = {0.0f, 0.0f, 0.0f};
        bool any = false;
        for (std::uint32_t c = end, j = 0; c-- > begin; ++j) {
            const float* f = facet(corners[c]);
            if (dot(f, reference) > cosAngle) {
                averaged[j] = 1;
                any = true;
                for (int k = 0; k < 3; ++k) sum[k] += f[k];
            }
        }
        std::uint32_t shared = 0;
        if (any) {
            normalize(sum);
            shared = std::uint32_t(normals.size() / 3);
            normals.insert(normals.end(), sum, sum + 3);
        }
        for (std::uint32_t c = end, j = 0; c-- > begin; ++j) {
            const std::uint32_t corner = corners[c];
            std::uint32_t& index = model->triangles[corner / 3].nindices[corner % 3];
            if (averaged[j]) {
                index = shared;
            } else {
                index = std::uint32_t(normals.size() / 3);
                const float* f = facet(corner);
                normals.insert(normals.end(), f, f + 3);
            }
        }
    }
    if (lonely > 10)
        std::cerr << "GLMLib::_glmVertexNormal() -> further vertices without a triangle not "
                     "reported ["
                  << lonely - 10 << "]." << std::endl;
    model->numnormals = std::uint32_t(normals.size() / 3 - 1);
    normals.shrink_to_fit();
}

void GLMLib::_glmLinearTexture(GLMModel* model) {
    requireVertices(model, "_glmLinearTexture");
    model->texcoords.assign(2 * (std::size_t(model->numvertices) + 1), 0.0f);
    model->numtexcoords = model->numvertices;
    if (model->numvertices > 0) {
        float lo[3], hi[3];
        bounds(model, lo, hi);
        const float scale = unitScale(lo, hi);
        for (std::uint32_t i = 1; i <= model->numvertices; ++i) {
            const float* v = &model->vertices[3 * std::size_t(i)];
            model->texcoords[2 * std::size_t(i)] = (v[0] * scale + 1.0f) / 2.0f;
            model->texcoords[2 * std::size_t(i) + 1] = (v[2] * scale + 1.0f) / 2.0f;
        }
    }
    for (std::uint32_t i = 0; i < model->numtriangles; ++i) {
        GLMTriangle& t = model->triangles[i];
        std::copy(t.vindices, t.vindices + 3, t.tindices);
    }
}

void GLMLib::_glmSpheremapTexture(GLMModel* model) {
    glmRequire(model, "_glmSpheremapTexture", "model");
    glmRequire(!model->normals.empty(), "_glmSpheremapTexture", "model->normals");
    const float pi = std::numbers::pi_v<float>;
    model->texcoords.assign(2 * (std::size_t(model->numnormals) + 1), 0.0f);
    model->numtexcoords = model->numnormals;
    for (std::uint32_t i = 1; i <= model->numnormals; ++i) {
        const float* n = &model->normals[3 * std::size_t(i)];
        const float x = n[0], y = n[1], z = n[2];
        const float r = std::sqrt(y * y + z * z);
        const float rho = std::sqrt(r * r + x * x);
        float theta = 0.0f, phi = 0.0f;
        // rho > 0 and the clamps matter only for normals so short that their squares leave the
        // float range, where the quotients may stray beyond 1.
        if (r != 0.0f && rho > 0.0f) {
            phi = x == 0.0f ? pi / 2.0f : std::acos(std::clamp(x / rho, -1.0f, 1.0f));
            theta = y == 0.0f ? pi / 2.0f : std::asin(std::clamp(y / r, -1.0f, 1.0f)) + pi / 2.0f;
        }
        model->texcoords[2 * std::size_t(i)] = theta / pi;
        model->texcoords[2 * std::size_t(i) + 1] = phi / pi;
    }
    for (std::uint32_t i = 0; i < model->numtriangles; ++i) {
        GLMTriangle& t = model->triangles[i];
        std::copy(t.nindices, t.nindices + 3, t.tindices);
    }
}

bool GLMLib::_glmEqual(const float* u, const float* v, float epsilon) {
    return std::fabs(u[0] - v[0]) < epsilon && std::fabs(u[1] - v[1]) < epsilon &&
           std::fabs(u[2] - v[2]) < epsilon;
}

namespace {

// A cell of the weld grid: the floors of a position divided by the cell size.
struct Cell {
    double q[3];
    bool operator==(const Cell& o) const { return std::memcmp(q, o.q, sizeof q) == 0; }
};
struct CellHash {
    std::size_t operator()(const Cell& c) const {
        std::uint64_t h = 0x9e3779b97f4a7c15ull;
        for (double d : c.q) h = (h ^ std::bit_cast<std::uint64_t>(d)) * 0x100000001b3ull;
        return std::size_t(h ^ (h >> 29));
    }
};

} // namespace

// The literal rule compares each vertex with every unique vertex found before it and takes the
// first that is equal. Equal vertices lie less than epsilon apart on every axis, so with cells
// of twice epsilon they lie in the same or a neighbouring cell; each cell keeps its unique
// vertices in the order found, and the smallest equal one of the 27 cells is the same
// representative the literal rule finds. Vertices in one cell are pairwise unequal, so a cell
// holds only a few.
void GLMLib::_glmWeld(GLMModel* model, float epsilon) {
    requireVertices(model, "_glmWeld");
    const std::uint32_t n = model->numvertices;
    // Nothing is equal to anything without a positive epsilon.
    if (!(epsilon > 0.0f) || n == 0) return;
    const double size = 2.0 * double(epsilon);

    std::vector<float> unique(3, 0.0f);
    unique.reserve(3 * (std::size_t(n) + 1));
    std::vector<std::uint32_t> newIndex(std::size_t(n) + 1, 0);
    std::vector<std::uint32_t> nextInCell(1, 0); // per unique vertex; 0 ends a cell's chain
    struct Chain {
        std::uint32_t head, tail;
    };
    std::unordered_map<Cell, Chain, CellHash> cells;
    cells.reserve(n);

    for (std::uint32_t i = 1; i <= n; ++i) {
        const float* p = &model->vertices[3 * std::size_t(i)];
        const bool finite = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
        Cell cell{};
        std::uint32_t best = 0;
        if (finite) {
            // Adding 0 turns -0 into +0, so both zeros share their cell.
            for (int k = 0; k < 3; ++k) cell.q[k] = std::floor(double(p[k]) / size) + 0.0;
            double around[3][3];
            int count[3];
            for (int k = 0; k < 3; ++k) {
                // Far from 0, q +- 1 may equal q: such cells are looked at once.
                count[k] = 0;
                for (double d : {cell.q[k] - 1.0, cell.q[k], cell.q[k] + 1.0})
                    if (std::find(around[k], around[k] + count[k], d) == around[k] + count[k])
                        around[k][count[k]++] = d;
            }
            for (int a = 0; a < count[0]; ++a)
                for (int b = 0; b < count[1]; ++b)
                    for (int c = 0; c < count[2]; ++c) {
                        const auto it =
                            cells.find(Cell{{around[0][a], around[1][b], around[2][c]}});
                        if (it == cells.end()) continue;
                        for (std::uint32_t u = it->second.head; u != 0 && (best == 0 || u < best);
                             u = nextInCell[u])
                            if (_glmEqual(&unique[3 * std::size_t(u)], p, epsilon)) {
                                best = u;
                                break;
                            }
                    }
        }
        if (best == 0) {
            best = std::uint32_t(unique.size() / 3);
            unique.insert(unique.end(), p, p + 3);
            nextInCell.push_back(0);
            // A vertex that is not finite equals nothing, and nothing is looked up near it.
            if (finite) {
                const auto [it, added] = cells.try_emplace(cell, Chain{best, best});
                if (!added) {
                    nextInCell[it->second.tail] = best;
                    it->second.tail = best;
                }
            }
        }
        newIndex[i] = best;
    }

    for (std::uint32_t i = 0; i < model->numtriangles; ++i)
        for (std::uint32_t& v : model->triangles[i].vindices) {
            glmRequire(v >= 1 && v <= n, "_glmWeld", "triangle vertex index");
            v = newIndex[v];
        }
    unique.shrink_to_fit();
    model->vertices = std::move(unique);
    model->numvertices = std::uint32_t(model->vertices.size() / 3 - 1);
}
