// The scene's nearest-hit search and shadow test: world boxes of the objects, a hierarchy over
// them built by binned surface-area splits, and its traversal.
#include "scene/SceneIntersector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "objects/Cube.h"
#include "objects/DifferenceObject.h"
#include "objects/IntersectionObject.h"
#include "objects/Primitive.h"
#include "objects/Sphere.h"
#include "objects/TaperedCylinder.h"
#include "objects/UnionObject.h"

namespace {

using Box = SceneIntersector::Box;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int MAX_DEPTH = 48;
constexpr int STACK_SIZE = MAX_DEPTH + 8;
constexpr int BINS = 16;
constexpr int MAX_LEAF = 4;

Box emptyBox() {
    return {{INF, INF, INF}, {-INF, -INF, -INF}};
}
Box infiniteBox() {
    return {{-INF, -INF, -INF}, {INF, INF, INF}};
}

void grow(Box& b, const Box& o) {
    for (int k = 0; k < 3; ++k) {
        b.lo[k] = std::min(b.lo[k], o.lo[k]);
        b.hi[k] = std::max(b.hi[k], o.hi[k]);
    }
}

double area(const Box& b) {
    const double x = b.hi[0] - b.lo[0], y = b.hi[1] - b.lo[1], z = b.hi[2] - b.lo[2];
    return x * y + y * z + z * x;
}

// The shapes whose hit tests are known here, by their exact class: a subclass may hit
// differently.
enum class Shape { Unknown, Sphere, Cube, Cylinder, Union, Intersection, Difference };

Shape shapeOf(const GeometricObject& o) {
    const std::type_info& t = typeid(o);
    if (t == typeid(Sphere)) return Shape::Sphere;
    if (t == typeid(Cube)) return Shape::Cube;
    if (t == typeid(TaperedCylinder)) return Shape::Cylinder;
    if (t == typeid(UnionObject)) return Shape::Union;
    if (t == typeid(IntersectionObject)) return Shape::Intersection;
    if (t == typeid(DifferenceObject)) return Shape::Difference;
    return Shape::Unknown;
}

// The object-space box of a primitive's solid: [-r, r] x [-r, r] x [zLo, 1].
bool genericBounds(const Primitive& p, Shape s, double& r, double& zLo) {
    r = 1;
    zLo = -1;
    if (s == Shape::Cylinder) {
        const double small = static_cast<const TaperedCylinder&>(p).smallRadius;
        if (!std::isfinite(small)) return false;
        r = std::max(1.0, std::fabs(small));
        zLo = 0;
    }
    return true;
}

// The object-space box taken to world space, without any margin: the box around the
// transformed centre whose half sizes are the magnitudes of the matrix times the half sizes.
bool rawBox(const Primitive& p, double r, double zLo, Box& b) {
    const double* m = p.transformation.m;
    const double cz = (zLo + 1) / 2, hz = (1 - zLo) / 2;
    for (int k = 0; k < 3; ++k) {
        const double c = m[8 + k] * cz + m[12 + k];
        const double h = std::fabs(m[k]) * r + std::fabs(m[4 + k]) * r + std::fabs(m[8 + k]) * hz;
        b.lo[k] = c - h;
        b.hi[k] = c + h;
        if (!std::isfinite(b.lo[k]) || !std::isfinite(b.hi[k])) return false;
    }
    return true;
}

// The largest deviation from the identity of the inverse's affine map after the
// transformation's (the maps the hit tests apply: the bottom rows take no part).
double residualOf(const AffineMatrix& inverse, const AffineMatrix& transformation) {
    const double* a = inverse.m;
    const double* b = transformation.m;
    double residual = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            double e =
                a[row] * b[col * 4] + a[4 + row] * b[col * 4 + 1] + a[8 + row] * b[col * 4 + 2];
            e += col == 3 ? a[12 + row] : 0.0;
            residual = std::max(residual, std::fabs(e - (col == row ? 1.0 : 0.0)));
        }
    return residual;
}

// Largest row sum of magnitudes of the linear part.
double linearNorm(const AffineMatrix& M) {
    double n = 0;
    for (int row = 0; row < 3; ++row)
        n = std::max(n, std::fabs(M.m[row]) + std::fabs(M.m[4 + row]) + std::fabs(M.m[8 + row]));
    return n;
}

double maxAbs(const Box& b) {
    double s = 0;
    for (int k = 0; k < 3; ++k) s = std::max({s, std::fabs(b.lo[k]), std::fabs(b.hi[k])});
    return s;
}

// A primitive's hit test takes the world ray into its own space with the inverse, solves
// there, and the shader finds the hit at the world ray's point of that time. The hit thus
// lies on the solid as mapped by the true inverse of the inverse, which differs from the
// transformation by the residual of their product; and the computed points stray from the
// surface by rounding, which grows with the object-space distance of the ray's start (for
// the quadratics of a ray grazing a sphere or a wall, with its square). The margin covers
// all of that many times over for rays that start within rayStartBound.
bool primitiveBox(const Primitive& p, Shape s, double rayStartBound, Box& box) {
    double r, zLo;
    if (!genericBounds(p, s, r, zLo) || !rawBox(p, r, zLo, box)) return false;

    const double residual = residualOf(p.inverseTransformation, p.transformation);
    if (!(residual <= 1e-6)) return false;

    const double nM = linearNorm(p.transformation);
    const double nI = linearNorm(p.inverseTransformation);
    const AffineMatrix& inv = p.inverseTransformation;
    const double q = nI * rayStartBound +
                     std::max({std::fabs(inv.m[12]), std::fabs(inv.m[13]), std::fabs(inv.m[14])}) +
                     r;
    const double margin = 1e-9 * maxAbs(box) + 2 * nM * residual * (3 * r + 1) +
                          1e-12 * nM * nI * rayStartBound + 1e-15 * nM * q * q;
    if (!std::isfinite(margin)) return false;
    for (int k = 0; k < 3; ++k) {
        box.lo[k] -= margin;
        box.hi[k] += margin;
    }
    return true;
}

const Primitive* asPrimitive(const GeometricObject& o) {
    return dynamic_cast<const Primitive*>(&o);
}
const BooleanObject* asBoolean(const GeometricObject& o) {
    return dynamic_cast<const BooleanObject*>(&o);
}

// The largest coordinate of the known primitives' boxes: the scale of the scene.
void sceneScale(const GeometricObject& o, double& scale) {
    const Shape s = shapeOf(o);
    if (s == Shape::Union || s == Shape::Intersection || s == Shape::Difference) {
        const auto& b = static_cast<const BooleanObject&>(o);
        if (b.left) sceneScale(*b.left, scale);
        if (b.right) sceneScale(*b.right, scale);
        return;
    }
    if (s == Shape::Unknown) return;
    const auto& p = static_cast<const Primitive&>(o);
    double r, zLo;
    Box b;
    if (genericBounds(p, s, r, zLo) && rawBox(p, r, zLo, b)) scale = std::max(scale, maxAbs(b));
}

// Whether any primitive of the object can move, and whether every record it can report names
// a primitive whose transparency lies in [+0, 1].
void survey(const GeometricObject& o, bool& moves, bool& tameTransparency) {
    if (const BooleanObject* b = asBoolean(o)) {
        if (b->left) survey(*b->left, moves, tameTransparency);
        if (b->right) survey(*b->right, moves, tameTransparency);
        return;
    }
    const Primitive* p = asPrimitive(o);
    if (!p) {
        tameTransparency = false;
        return;
    }
    if (p->material.motionBlurEnabled) moves = true;
    const double t = p->material.transparency;
    if (!(t >= 0 && t <= 1) || std::signbit(t)) tameTransparency = false;
}

// The world ray's start, reciprocal direction and, per axis, which bound it meets first
// (also as pairs, for both boxes of a Pair).
struct RaySlabs {
    typedef double Double2 __attribute__((vector_size(16)));
    double s[3], inv[3];
    bool negative[3];
    Double2 s2[3], inv2[3];
    int nearBound[3], farBound[3]; // 0 lower, 1 upper
    explicit RaySlabs(const Ray& ray) {
        s[0] = ray.start.x, s[1] = ray.start.y, s[2] = ray.start.z;
        inv[0] = 1 / ray.dir.x, inv[1] = 1 / ray.dir.y, inv[2] = 1 / ray.dir.z;
        for (int k = 0; k < 3; ++k) {
            negative[k] = inv[k] < 0;
            s2[k] = Double2{s[k], s[k]};
            inv2[k] = Double2{inv[k], inv[k]};
            nearBound[k] = negative[k] ? 1 : 0;
            farBound[k] = 1 - nearBound[k];
        }
    }
};

// Whether the ray meets the box at some t in [0, tMax]; tNear is where it enters. A zero
// direction component gives infinite reciprocals: a start on the slab's plane then gives a
// NaN bound, which the comparisons ignore, so the slab does not reject the ray. The bounds
// are taken by the sign of the reciprocal, which also holds for negative zero.
inline bool slab(const Box& b, const RaySlabs& r, double tMax, double& tNear) {
    double t0 = 0, t1 = tMax;
    for (int k = 0; k < 3; ++k) {
        const double nearBound = r.negative[k] ? b.hi[k] : b.lo[k];
        const double farBound = r.negative[k] ? b.lo[k] : b.hi[k];
        const double a = (nearBound - r.s[k]) * r.inv[k];
        const double c = (farBound - r.s[k]) * r.inv[k];
        t0 = a > t0 ? a : t0;
        t1 = c < t1 ? c : t1;
    }
    tNear = t0;
    return !(t0 > t1);
}

// The slab test of both boxes of a pair at once, as slab does it for one. An absent child's
// box is empty (lower bounds +infinity, upper ones -infinity), which no ray meets.
template <class Pair>
inline void slab2(const Pair& q, const RaySlabs& r, double tMax, double tNear[2], bool meets[2]) {
    using D2 = RaySlabs::Double2;
    D2 t0 = {0, 0}, t1 = {tMax, tMax};
    for (int k = 0; k < 3; ++k) {
        const D2 a = (q.bound[r.nearBound[k]][k] - r.s2[k]) * r.inv2[k];
        const D2 c = (q.bound[r.farBound[k]][k] - r.s2[k]) * r.inv2[k];
        t0 = a > t0 ? a : t0;
        t1 = c < t1 ? c : t1;
    }
    tNear[0] = t0[0], tNear[1] = t0[1];
    meets[0] = !(t0[0] > t1[0]);
    meets[1] = !(t0[1] > t1[1]);
}

// Direction components far from 1 make the reciprocals and the hit times overflow.
bool tameComponent(double d) {
    const double a = std::fabs(d);
    return a == 0 || (a >= 1e-150 && a <= 1e100);
}

} // namespace

bool SceneIntersector::plainNearestHit(const ObjectList& objects, const Ray& ray, HitRecord& best) {
    HitList h;
    bool found = false;
    for (const auto& o : objects) {
        if (!o->hit(ray, h) || h.numHits < 1) continue;
        if (!found || h.hits[0].hitTime < best.hitTime) { // a tie keeps the earlier object
            best = h.hits[0];
            found = true;
        }
    }
    return found;
}

double SceneIntersector::plainTransmittedFraction(const ObjectList& objects, const Ray& ray,
                                                  double lightDistance) {
    const double limit = lightDistance / ray.dir.length();
    HitList h;
    double v = 1;
    for (const auto& o : objects) {
        if (!o->hit(ray, h) || h.numHits < 1) continue;
        const double t = h.hits[0].hitTime;
        if (0 < t && t < limit) {
            v *= h.hits[0].hitObject->material.transparency;
            if (v == 0) break; // no later blocker can let light through again
        }
    }
    return v;
}

bool SceneIntersector::objectBox(const GeometricObject& o, double bound, Box& box) {
    const Shape s = shapeOf(o);
    switch (s) {
    case Shape::Sphere:
    case Shape::Cube:
    case Shape::Cylinder:
        return primitiveBox(static_cast<const Primitive&>(o), s, bound, box);
    case Shape::Union:
    case Shape::Intersection:
    case Shape::Difference: {
        // Every record of a CSG node is one of its operands', so the two boxes together hold
        // them. (The records a difference takes from its right operand lie inside the left
        // one only when the operands' entering flags agree with their shapes; the union does
        // not rely on that.)
        const auto& b = static_cast<const BooleanObject&>(o);
        Box l, r;
        if (!b.left || !b.right || !objectBox(*b.left, bound, l) || !objectBox(*b.right, bound, r))
            return false;
        box = l;
        grow(box, r);
        return true;
    }
    case Shape::Unknown:
        break;
    }
    return false;
}

namespace {

// Appends what a hit of o requires: a difference reports nothing unless its left operand
// does, an intersection nothing unless both do; any object reports hits only inside its box.
void collectRequired(const GeometricObject& o, double bound, std::vector<Box>& out) {
    const Shape s = shapeOf(o);
    const auto* b = s == Shape::Difference || s == Shape::Intersection
                        ? static_cast<const BooleanObject*>(&o)
                        : nullptr;
    if (b && b->left) collectRequired(*b->left, bound, out);
    if (s == Shape::Intersection && b->right) collectRequired(*b->right, bound, out);
    if (!b) {
        Box box;
        if (SceneIntersector::objectBox(o, bound, box)) out.push_back(box);
    }
}

} // namespace

int SceneIntersector::requiredBoxes(const GeometricObject& o, double bound, Box* out, int max) {
    Box own;
    if (!objectBox(o, bound, own)) return 0;
    std::vector<Box> all;
    collectRequired(o, bound, all);
    std::stable_sort(all.begin(), all.end(),
                     [](const Box& a, const Box& b) { return area(a) < area(b); });
    int n = 0;
    for (const Box& b : all) {
        if (n >= max) break;
        if (!(area(b) < area(own))) break;
        out[n++] = b;
    }
    return n;
}

void SceneIntersector::clear() {
    built = false;
    objectCount = 0;
    nodes.clear();
    pairs.clear();
    entries.clear();
    loose.clear();
    required.clear();
    movers.clear();
    moversMoved = false;
    blockers.clear();
    lastOpaqueBlocker = nullptr;
}

void SceneIntersector::build(const ObjectList& objects) {
    clear();
    double scale = 0;
    for (const auto& o : objects)
        if (o) sceneScale(*o, scale);
    rayStartBound = 1e3 * (scale + 1);

    opaqueEndsProduct = true;
    std::vector<BuildItem> items;
    items.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Entry e;
        e.index = std::int32_t(i);
        e.requiredBegin = e.requiredCount = 0;
        if (!objects[i]) {
            opaqueEndsProduct = false;
            e.box = infiniteBox();
            loose.push_back(e);
            continue;
        }
        bool moves = false;
        survey(*objects[i], moves, opaqueEndsProduct);
        const bool bounded = objectBox(*objects[i], rayStartBound, e.box);
        if (moves) movers.push_back(std::int32_t(loose.size()));
        if (moves || !bounded) {
            if (!bounded) e.box = infiniteBox();
            loose.push_back(e);
            continue;
        }
        Box req[MAX_REQUIRED];
        e.requiredBegin = std::int32_t(required.size());
        e.requiredCount = requiredBoxes(*objects[i], rayStartBound, req, MAX_REQUIRED);
        required.insert(required.end(), req, req + e.requiredCount);
        BuildItem it;
        it.entry = e;
        for (int k = 0; k < 3; ++k) it.centre[k] = (e.box.lo[k] + e.box.hi[k]) / 2;
        items.push_back(it);
    }
    nodes.reserve(2 * items.size());
    if (!items.empty()) {
        buildNode(items, 0, int(items.size()), 0);
        pairs.reserve(items.size());
        if (nodes[0].count > 0) {
            // A single leaf: its pair has one child.
            Pair p;
            for (int k = 0; k < 3; ++k) {
                p.bound[0][k] = Double2{nodes[0].box.lo[k], INF};
                p.bound[1][k] = Double2{nodes[0].box.hi[k], -INF};
            }
            p.first[0] = nodes[0].first, p.count[0] = nodes[0].count;
            p.first[1] = 0, p.count[1] = -1;
            pairs.push_back(p);
        } else {
            pairOf(0);
        }
        nodes.clear();
    }
    entries.reserve(items.size());
    for (const BuildItem& it : items) entries.push_back(it.entry);
    blockers.reserve(objects.size());
    objectCount = objects.size();
    built = true;
}

int SceneIntersector::buildNode(std::vector<BuildItem>& items, int begin, int end, int depth) {
    const int id = int(nodes.size());
    nodes.push_back({});
    Box bounds = emptyBox(), centres = emptyBox();
    for (int i = begin; i < end; ++i) {
        grow(bounds, items[std::size_t(i)].entry.box);
        const double* c = items[std::size_t(i)].centre;
        grow(centres, {{c[0], c[1], c[2]}, {c[0], c[1], c[2]}});
    }
    nodes[std::size_t(id)].box = bounds;
    const int n = end - begin;
    auto makeLeaf = [&] {
        nodes[std::size_t(id)].first = begin;
        nodes[std::size_t(id)].count = n;
        return id;
    };
    if (n <= 1 || depth >= MAX_DEPTH) return makeLeaf();

    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (centres.hi[k] - centres.lo[k] > centres.hi[axis] - centres.lo[axis]) axis = k;
    const double lo = centres.lo[axis], extent = centres.hi[axis] - centres.lo[axis];

    int mid = begin + n / 2;
    if (extent > 0) {
        auto binOf = [&](const BuildItem& it) {
            const int b = int((it.centre[axis] - lo) / extent * BINS);
            return std::clamp(b, 0, BINS - 1);
        };
        int counts[BINS] = {};
        Box boxes[BINS];
        for (Box& b : boxes) b = emptyBox();
        for (int i = begin; i < end; ++i) {
            const int b = binOf(items[std::size_t(i)]);
            ++counts[b];
            grow(boxes[b], items[std::size_t(i)].entry.box);
        }
        // Splitting after bin b costs the areas of both sides times their counts; a leaf
        // costs its area times its count, plus the box test of each entry.
        double rightArea[BINS];
        int rightCount[BINS];
        Box acc = emptyBox();
        int cnt = 0;
        for (int b = BINS - 1; b > 0; --b) {
            grow(acc, boxes[b]);
            cnt += counts[b];
            rightArea[b] = area(acc);
            rightCount[b] = cnt;
        }
        double bestCost = INF;
        int bestSplit = -1;
        acc = emptyBox();
        cnt = 0;
        for (int b = 0; b < BINS - 1; ++b) {
            grow(acc, boxes[b]);
            cnt += counts[b];
            if (cnt == 0 || rightCount[b + 1] == 0) continue;
            const double cost = area(acc) * cnt + rightArea[b + 1] * rightCount[b + 1];
            if (cost < bestCost) bestCost = cost, bestSplit = b;
        }
        // A large object (a floor) lands on one side of any split by centres and makes that
        // side as large as the whole: it may do better on its own.
        int largest = begin;
        for (int i = begin + 1; i < end; ++i)
            if (area(items[std::size_t(i)].entry.box) > area(items[std::size_t(largest)].entry.box))
                largest = i;
        Box rest = emptyBox();
        for (int i = begin; i < end; ++i)
            if (i != largest) grow(rest, items[std::size_t(i)].entry.box);
        const double aloneCost = area(items[std::size_t(largest)].entry.box) + area(rest) * (n - 1);
        const bool alone = aloneCost < bestCost;
        if (alone) bestCost = aloneCost;
        if (n <= MAX_LEAF && !(bestCost + area(bounds) < area(bounds) * n)) return makeLeaf();
        if (alone) {
            std::swap(items[std::size_t(largest)], items[std::size_t(end - 1)]);
            mid = end - 1;
        } else if (bestSplit >= 0) {
            auto it = std::partition(items.begin() + begin, items.begin() + end,
                                     [&](const BuildItem& x) { return binOf(x) <= bestSplit; });
            mid = int(it - items.begin());
        }
        if (mid == begin || mid == end) {
            mid = begin + n / 2;
            std::nth_element(items.begin() + begin, items.begin() + mid, items.begin() + end,
                             [&](const BuildItem& a, const BuildItem& b) {
                                 return a.centre[axis] < b.centre[axis];
                             });
        }
    } else if (n <= MAX_LEAF) {
        return makeLeaf();
    }
    buildNode(items, begin, mid, depth + 1);
    const int second = buildNode(items, mid, end, depth + 1);
    nodes[std::size_t(id)].first = second;
    nodes[std::size_t(id)].count = 0;
    return id;
}

int SceneIntersector::pairOf(int node) {
    const int id = int(pairs.size());
    pairs.push_back({});
    const int children[2] = {node + 1, nodes[std::size_t(node)].first};
    for (int c = 0; c < 2; ++c) {
        const Node& n = nodes[std::size_t(children[c])];
        for (int k = 0; k < 3; ++k) {
            pairs[std::size_t(id)].bound[0][k][c] = n.box.lo[k];
            pairs[std::size_t(id)].bound[1][k][c] = n.box.hi[k];
        }
        const int first = n.count > 0 ? n.first : pairOf(children[c]);
        pairs[std::size_t(id)].first[c] = first;
        pairs[std::size_t(id)].count[c] = n.count;
    }
    return id;
}

void SceneIntersector::refresh() {
    if (built && !movers.empty()) moversMoved = true;
}

void SceneIntersector::updateMovers(const ObjectList& objects) {
    moversMoved = false;
    for (std::int32_t m : movers) {
        Entry& e = loose[std::size_t(m)];
        const GeometricObject* o = objects[std::size_t(e.index)].get();
        if (!o || !objectBox(*o, rayStartBound, e.box)) e.box = infiniteBox();
    }
}

inline bool SceneIntersector::usable(const ObjectList& objects, const Ray& ray) const {
    if (!built || objects.size() != objectCount) return false;
    const Point3D& s = ray.start;
    const Vector3D& d = ray.dir;
    const double B = rayStartBound;
    // Written so that NaNs fail.
    if (!(std::fabs(s.x) <= B && std::fabs(s.y) <= B && std::fabs(s.z) <= B)) return false;
    return tameComponent(d.x) && tameComponent(d.y) && tameComponent(d.z);
}

bool SceneIntersector::nearestHit(const ObjectList& objects, const Ray& ray, HitRecord& best) {
    if (!usable(objects, ray)) return plainNearestHit(objects, ray, best);
    if (moversMoved) updateMovers(objects);
    const RaySlabs r(ray);
    HitList h;
    double bestT = INF;
    std::int32_t bestIndex = -1;
    double t0;
    // The smallest (time, object index): what the search in object order keeps.
    auto test = [&](const Entry& e) {
        for (std::int32_t k = 0; k < e.requiredCount; ++k)
            if (!slab(required[std::size_t(e.requiredBegin + k)], r, INF, t0)) return;
        const std::int32_t i = e.index;
        if (!objects[std::size_t(i)]->hit(ray, h) || h.numHits < 1) return;
        const double t = h.hits[0].hitTime;
        if (bestIndex < 0 || t < bestT || (t == bestT && i < bestIndex)) {
            best = h.hits[0];
            bestT = t;
            bestIndex = i;
        }
    };

    struct Pending {
        std::int32_t first, count; // as in a pair
        double tNear;
    };
    Pending stack[STACK_SIZE];
    int sp = 0;
    if (!pairs.empty()) stack[sp++] = {0, 0, 0.0};
    while (sp > 0) {
        const Pending p = stack[--sp];
        if (p.tNear > bestT) continue; // a nearer hit was found meanwhile
        if (p.count == 1) {
            test(entries[std::size_t(p.first)]);
        } else if (p.count > 1) {
            for (std::int32_t k = p.first; k < p.first + p.count; ++k) {
                const Entry& e = entries[std::size_t(k)];
                if (slab(e.box, r, bestT, t0)) test(e);
            }
        } else {
            const Pair& q = pairs[std::size_t(p.first)];
            double tn[2];
            bool meets[2];
            slab2(q, r, bestT, tn, meets);
            // The nearer child goes on top, so that its hits can prune the farther one.
            const int nearer = meets[0] && meets[1] ? (tn[1] < tn[0] ? 1 : 0) : (meets[0] ? 0 : 1);
            const int farther = 1 - nearer;
            if (meets[farther]) stack[sp++] = {q.first[farther], q.count[farther], tn[farther]};
            if (meets[nearer]) stack[sp++] = {q.first[nearer], q.count[nearer], tn[nearer]};
        }
    }
    for (const Entry& e : loose)
        if (slab(e.box, r, bestT, t0)) test(e);
    return bestIndex >= 0;
}

double SceneIntersector::transmittedFraction(const ObjectList& objects, const Ray& ray,
                                             double lightDistance) {
    if (!usable(objects, ray)) return plainTransmittedFraction(objects, ray, lightDistance);
    if (moversMoved) updateMovers(objects);
    const double limit = lightDistance / ray.dir.length();
    const RaySlabs r(ray);
    HitList h;
    double t0;
    blockers.clear();
    // True when an opaque blocker settles the product.
    auto test = [&](const Entry& e) {
        for (std::int32_t k = 0; k < e.requiredCount; ++k)
            if (!slab(required[std::size_t(e.requiredBegin + k)], r, INF, t0)) return false;
        if (!objects[std::size_t(e.index)]->hit(ray, h) || h.numHits < 1) return false;
        const double t = h.hits[0].hitTime;
        if (!(0 < t && t < limit)) return false;
        const double transparency = h.hits[0].hitObject->material.transparency;
        if (opaqueEndsProduct && transparency == 0) {
            lastOpaqueBlocker = &e;
            return true;
        }
        blockers.emplace_back(e.index, transparency); // reserved for every object
        return false;
    };
    if (lastOpaqueBlocker) {
        const Entry& e = *lastOpaqueBlocker;
        if (slab(e.box, r, limit, t0) && test(e)) return 0.0;
        // Out of the shadow: not tried again until something blocks.
        lastOpaqueBlocker = nullptr;
        blockers.clear(); // it is met again in the search
    }

    struct Pending {
        std::int32_t first, count; // as in a pair
    };
    Pending stack[STACK_SIZE];
    int sp = 0;
    if (!pairs.empty()) stack[sp++] = {0, 0};
    while (sp > 0) {
        const Pending p = stack[--sp];
        if (p.count == 1) {
            if (test(entries[std::size_t(p.first)])) return 0.0;
        } else if (p.count > 1) {
            for (std::int32_t k = p.first; k < p.first + p.count; ++k) {
                const Entry& e = entries[std::size_t(k)];
                if (slab(e.box, r, limit, t0) && test(e)) return 0.0;
            }
        } else {
            const Pair& q = pairs[std::size_t(p.first)];
            double tn[2];
            bool meets[2];
            slab2(q, r, limit, tn, meets);
            if (meets[1]) stack[sp++] = {q.first[1], q.count[1]};
            if (meets[0]) stack[sp++] = {q.first[0], q.count[0]};
        }
    }
    for (const Entry& e : loose)
        if (slab(e.box, r, limit, t0) && test(e)) return 0.0;

    // In object order, as the plain search multiplies them.
    for (std::size_t i = 1; i < blockers.size(); ++i) {
        const auto b = blockers[i];
        std::size_t j = i;
        for (; j > 0 && blockers[j - 1].first > b.first; --j) blockers[j] = blockers[j - 1];
        blockers[j] = b;
    }
    double v = 1;
    for (const auto& b : blockers) {
        v *= b.second;
        if (v == 0) break;
    }
    return v;
}
