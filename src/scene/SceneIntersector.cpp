// The scene's nearest-hit search and shadow test: the objects' own world boxes in a
// bounding-volume hierarchy, and the objects that have none or move tested one by one.
#include "scene/SceneIntersector.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "objects/GeometricObject.h"
#include "objects/HitContext.h"
#include "objects/Primitive.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// A ray from the eye whose cell holds more entries walks the hierarchy, which leaves out the
// far ones without a test of each.
constexpr int EYE_CELL_ENTRIES = 4;

// Whether any of the object's primitives can move, and whether every record it can report
// names a primitive whose transparency lies in [+0, 1].
void survey(const Primitive* const* begin, const Primitive* const* end, bool& moves,
            bool& tameTransparency) {
    for (const Primitive* const* q = begin; q != end; ++q) {
        const Primitive* p = *q;
        if (p->material.motionBlurEnabled) moves = true;
        const double t = p->material.transparency;
        if (!(t >= 0 && t <= 1) || std::signbit(t)) tameTransparency = false;
    }
}

// The largest coordinate of the primitives' boxes: the scale of the scene.
void sceneScale(const std::vector<const Primitive*>& prims, double& scale) {
    Box b;
    for (const Primitive* p : prims)
        if (p->rawWorldBounds(b)) scale = std::max(scale, b.maxAbs());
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

double SceneIntersector::plainTransmittedFractionWithin(const ObjectList& objects, const Ray& ray,
                                                        double limit) {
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

int SceneIntersector::requiredBoxes(const GeometricObject& o, double bound, Box* out, int max) {
    Box own;
    if (!o.worldBounds(bound, nullptr, own)) return 0;
    std::vector<Box> all;
    return requiredBoxes(o, bound, own, out, max, all);
}

int SceneIntersector::requiredBoxes(const GeometricObject& o, double bound, const Box& own,
                                    Box* out, int max, std::vector<Box>& all) {
    all.clear();
    o.requiredBounds(bound, &own, all);
    if (all.size() > 1)
        std::stable_sort(all.begin(), all.end(),
                         [](const Box& a, const Box& b) { return a.area() < b.area(); });
    int n = 0;
    const double ownArea = own.area();
    for (const Box& b : all) {
        if (n >= max) break;
        if (!(b.area() < ownArea)) break;
        out[n++] = b;
    }
    return n;
}

void SceneIntersector::clear() {
    built = false;
    ++buildNumber;
    objectCount = 0;
    hierarchy.clear();
    nearHierarchy.clear();
    entries.clear();
    nearBoxes.clear();
    lightLists.reset();
    loose.clear();
    required.clear();
    movers.clear();
}

void SceneIntersector::build(const ObjectList& objects,
                             BoundingVolumeHierarchy::Instructions instructions, int threads) {
    clear();
    // Every object's primitives, those of object i from primsAt[i].
    std::vector<const Primitive*> prims;
    std::vector<std::size_t> primsAt(objects.size() + 1);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        primsAt[i] = prims.size();
        if (objects[i]) objects[i]->collectPrimitives(prims);
    }
    primsAt[objects.size()] = prims.size();
    double scale = 0;
    sceneScale(prims, scale);
    rayStartBound = 1e3 * (scale + 1);
    nearStartBound = 2 * (scale + 1);

    opaqueEndsProduct = true;
    std::vector<Box> boxes;
    boxes.reserve(objects.size());
    nearBoxes.reserve(objects.size());
    entries.reserve(objects.size());
    std::vector<Box> scratch;
    const double bounds[2] = {rayStartBound, nearStartBound};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Entry e;
        e.index = std::int32_t(i);
        e.requiredBegin = e.requiredCount = 0;
        e.mover = -1;
        if (!objects[i]) {
            opaqueEndsProduct = false;
            e.box = Box::infinite();
            loose.push_back(e);
            continue;
        }
        bool moves = false;
        survey(prims.data() + primsAt[i], prims.data() + primsAt[i + 1], moves, opaqueEndsProduct);
        // The far box, and the near one.
        Box box[2];
        bool found[2];
        objects[i]->worldBoundsAtRest(bounds, box, found);
        const bool bounded = found[0];
        e.box = bounded ? box[0] : Box::infinite();
        if (moves && bounded) {
            e.mover = std::int32_t(movers.size());
            movers.push_back(std::int32_t(loose.size()));
        }
        if (moves || !bounded) {
            loose.push_back(e);
            continue;
        }
        Box req[MAX_REQUIRED];
        e.requiredBegin = std::int32_t(required.size());
        e.requiredCount =
            requiredBoxes(*objects[i], rayStartBound, e.box, req, MAX_REQUIRED, scratch);
        required.insert(required.end(), req, req + e.requiredCount);
        boxes.push_back(e.box);
        // The far box serves near rays too, should the near one not come out.
        nearBoxes.push_back(found[1] ? box[1] : e.box);
        entries.push_back(e);
    }
    // One after the other in the same memory, which the second finds ready.
    BoundingVolumeHierarchy::Workspace workspace;
    hierarchy.build(boxes, instructions, threads, workspace);
    nearHierarchy.build(nearBoxes, instructions, threads, workspace);
    objectCount = objects.size();
    built = true;
}

void SceneIntersector::buildLightDirections(const std::vector<Point3D>& lights, double feelerOffset,
                                            std::size_t maxLightEntries, bool inBackground,
                                            std::optional<Point3D> eye) {
    lightLists.reset();
    // The rays from an eye beyond the near hierarchy's starts never take the near boxes.
    if (eye && !(std::fabs(eye->x) <= nearStartBound && std::fabs(eye->y) <= nearStartBound &&
                 std::fabs(eye->z) <= nearStartBound))
        eye.reset();
    // Too few boxes for lists, or nothing to list them around: not worth a thread.
    if (!built || nearBoxes.size() < LightDirections::MIN_BOXES || (lights.empty() && !eye)) return;
    auto lists = std::make_unique<LightLists>();
    lists->boxes = nearBoxes;
    LightLists* target = lists.get();
    auto build = [target, lights, feelerOffset, bound = nearStartBound, maxLightEntries, eye] {
        try {
            target->directions.build(target->boxes, lights, feelerOffset, bound,
                                     LightDirections::MAX_ENTRIES, maxLightEntries,
                                     eye ? &*eye : nullptr);
            target->ready.store(true, std::memory_order_release);
        } catch (const std::bad_alloc&) {
            target->directions = LightDirections(); // the walk serves every light
        }
        target->boxes = std::vector<Box>();
    };
    bool started = false;
    if (inBackground) {
        try {
            lists->builder = std::thread(build);
            started = true;
        } catch (const std::exception&) {
            // No thread to be had: built here.
        }
    }
    if (!started) build();
    lightLists = std::move(lists);
}

const LightDirections& SceneIntersector::getLightDirections() const {
    static const LightDirections none;
    const LightDirections* lists = readyLists();
    return lists ? *lists : none;
}

void SceneIntersector::refit(const ObjectList& objects, const Ray& ray, SearchCache& cache) const {
    if (cache.build != buildNumber) {
        cache.build = buildNumber;
        for (std::int32_t& b : cache.lastOpaqueBlocker) b = -1;
        cache.boxesContext = nullptr;
        cache.sweptTime = -1;
        cache.blockers.reserve(objects.size());
    }
    const HitContext* c = ray.hitContext;
    if (movers.empty() || !c || !c->moved) return;
    if (cache.boxesContext != c) {
        cache.moverBoxes.resize(movers.size());
        cache.moverMoments.assign(movers.size(), ~std::uint64_t(0));
        cache.boxesContext = c;
    }
    // Only a context that makes its placements on demand says at what time they are; the
    // others keep the boxes of the moment only.
    const double t = std::fabs(c->time);
    if (c->onDemand && t <= cache.sweptTime && c->shutter == cache.sweptShutter) return;
    cache.sweptBoxes.resize(movers.size());
    if (!c->onDemand || !std::isfinite(t)) {
        for (Box& b : cache.sweptBoxes) b = Box::infinite();
        cache.sweptTime = -1;
        return;
    }
    // Some room for the moments to come: a few boxes as the jitter widens the interval.
    cache.sweptTime = std::max(t, std::fabs(c->shutter) / 2) * 1.125;
    cache.sweptShutter = c->shutter;
    for (std::size_t m = 0; m < movers.size(); ++m) {
        const Entry& e = loose[std::size_t(movers[m])];
        if (!objects[std::size_t(e.index)]->sweptBounds(rayStartBound, cache.sweptTime, c->shutter,
                                                        cache.sweptBoxes[m]))
            cache.sweptBoxes[m] = Box::infinite();
    }
}

inline bool SceneIntersector::meetsBox(const ObjectList& objects, const Entry& e, const Ray& ray,
                                       const RaySlabs& r, double tMax, SearchCache& cache) const {
    const HitContext* c = ray.hitContext;
    if (e.mover < 0 || !c || !c->moved) return r.meets(e.box, tMax);
    const std::size_t m = std::size_t(e.mover);
    // The swept box holds the moment's: missing it is missing the moment's.
    if (!r.meets(cache.sweptBoxes[m], tMax)) return false;
    if (cache.moverMoments[m] != c->moment) {
        if (!objects[std::size_t(e.index)]->worldBounds(rayStartBound, c, cache.moverBoxes[m]))
            cache.moverBoxes[m] = Box::infinite();
        cache.moverMoments[m] = c->moment;
    }
    return r.meets(cache.moverBoxes[m], tMax);
}

inline const BoundingVolumeHierarchy* SceneIntersector::hierarchyFor(const ObjectList& objects,
                                                                     const Ray& ray) const {
    if (!built || objects.size() != objectCount) return nullptr;
    // The start within a bound the boxes were made for, and direction components far from 1
    // (which make the reciprocals and the hit times overflow) only as zeros; a NaN fails every
    // comparison. Two components at a time: nearly every ray passes.
    const Point3D& s = ray.start;
    const Vector3D& d = ray.dir;
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d startXY = _mm_and_pd(_mm_set_pd(s.y, s.x), magnitude);
    const __m128d startZ = _mm_and_pd(_mm_set_pd(0, s.z), magnitude);
    const __m128d dirXY = _mm_and_pd(_mm_set_pd(d.y, d.x), magnitude);
    const __m128d dirZ = _mm_and_pd(_mm_set_pd(0, d.z), magnitude);
    auto tame = [](__m128d a) {
        return _mm_or_pd(
            _mm_cmpeq_pd(a, _mm_setzero_pd()),
            _mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(1e-150)), _mm_cmple_pd(a, _mm_set1_pd(1e100))));
    };
    if (_mm_movemask_pd(_mm_and_pd(tame(dirXY), tame(dirZ))) != 3) return nullptr;
    auto within = [&](double bound) {
        const __m128d b = _mm_set1_pd(bound);
        return _mm_movemask_pd(_mm_and_pd(_mm_cmple_pd(startXY, b), _mm_cmple_pd(startZ, b))) == 3;
    };
    if (within(nearStartBound)) return &nearHierarchy;
    return within(rayStartBound) ? &hierarchy : nullptr;
}

bool SceneIntersector::nearestHit(const ObjectList& objects, const Ray& ray, HitRecord& best,
                                  SearchCache& cache) const {
    const BoundingVolumeHierarchy* bvh = hierarchyFor(objects, ray);
    if (!bvh) return plainNearestHit(objects, ray, best);
    fit(objects, ray, cache);
    const RaySlabs r(ray);
    HitList h;
    double bestT = INF;
    std::int32_t bestIndex = -1;
    // The smallest (time, object index): what the search in object order keeps.
    auto test = [&](const Entry& e) {
        for (std::int32_t k = 0; k < e.requiredCount; ++k)
            if (!r.meets(required[std::size_t(e.requiredBegin + k)], INF)) return;
        const std::int32_t i = e.index;
        if (!objects[std::size_t(i)]->firstHit(ray, h) || h.numHits < 1) return;
        const double t = h.hits[0].hitTime;
        if (bestIndex < 0 || t < bestT || (t == bestT && i < bestIndex)) {
            best = h.hits[0];
            bestT = t;
            bestIndex = i;
        }
    };
    // A ray from the eye tests the objects of its cell's entries, which hold every box the walk
    // could meet: a box's own test would cost about as much as a few objects'.
    const LightDirections* lists = bvh == &nearHierarchy ? readyLists() : nullptr;
    LightDirections::Items cell;
    if (lists && lists->lookupFromEye(ray.start, ray.dir, cell) &&
        cell.end - cell.begin <= EYE_CELL_ENTRIES) {
        for (const std::int32_t* p = cell.begin; p != cell.end; ++p) test(entries[std::size_t(*p)]);
    } else {
        bvh->nearest(r, bestT, [&](std::int32_t item, double& tMax) {
            test(entries[std::size_t(item)]);
            tMax = bestT;
        });
    }
    for (const Entry& e : loose)
        if (meetsBox(objects, e, ray, r, bestT, cache)) test(e);
    return bestIndex >= 0;
}

double SceneIntersector::transmittedFractionWithin(const ObjectList& objects, const Ray& ray,
                                                   double limit, SearchCache& cache,
                                                   int light) const {
    const BoundingVolumeHierarchy* bvh = hierarchyFor(objects, ray);
    if (!bvh) return plainTransmittedFractionWithin(objects, ray, limit);
    std::int32_t& lastBlocker =
        cache.lastOpaqueBlocker[unsigned(light) % unsigned(SearchCache::BLOCKER_SLOTS)];
    // Towards a light with lists, the walk would meet only entries of the start's cell whose
    // boxes come near the segment.
    LightDirections::Items cell;
    SegmentBounds segment;
    // The lists hold the near boxes, for the rays the near hierarchy serves.
    const LightDirections* lists = bvh == &nearHierarchy ? readyLists() : nullptr;
    const bool listed = lists && lists->lookup(light, ray.start, ray.dir, limit, cell);
    if (listed) {
        segment = SegmentBounds(ray.start, ray.dir, limit, cell.slack);
        while (cell.begin != cell.end && segment.apart(nearBoxes[std::size_t(*cell.begin)]))
            ++cell.begin;
        // Nothing to meet, nothing cached to try first (a cache of another build has its
        // blockers dropped before they are tried) and no loose objects: as unblocked as the
        // search below would find it, without making ready for it.
        if (cell.begin == cell.end && lastBlocker < 0 && loose.empty()) return 1.0;
    }
    fit(objects, ray, cache);
    const RaySlabs r(ray);
    HitList h;
    std::vector<std::pair<std::int32_t, double>>& blockers = cache.blockers;
    blockers.clear();
    const std::int32_t looseBase = std::int32_t(entries.size());
    // True when an opaque blocker settles the product; k names the entry for the cache.
    auto test = [&](const Entry& e, std::int32_t k) {
        for (std::int32_t q = 0; q < e.requiredCount; ++q)
            if (!r.meets(required[std::size_t(e.requiredBegin + q)], INF)) return false;
        if (!objects[std::size_t(e.index)]->firstHit(ray, h) || h.numHits < 1) return false;
        const double t = h.hits[0].hitTime;
        if (!(0 < t && t < limit)) return false;
        const double transparency = h.hits[0].hitObject->material.transparency;
        if (opaqueEndsProduct && transparency == 0) {
            lastBlocker = k;
            return true;
        }
        blockers.emplace_back(e.index, transparency); // reserved for every object
        return false;
    };
    if (lastBlocker >= 0) {
        const Entry& e = entryAt(lastBlocker);
        if (meetsBox(objects, e, ray, r, limit, cache) && test(e, lastBlocker)) return 0.0;
        // Out of the shadow: not tried again until something blocks.
        lastBlocker = -1;
        blockers.clear(); // it is met again in the search
    }
    if (listed) {
        // The walk's slab test picks out the entries it would meet, for the same tests.
        for (const std::int32_t* p = cell.begin; p != cell.end; ++p) {
            const Box& b = nearBoxes[std::size_t(*p)];
            if (!segment.apart(b) && r.meets(b, limit) && test(entries[std::size_t(*p)], *p))
                return 0.0;
        }
    } else if (bvh->any(r, limit,
                        [&](std::int32_t item) { return test(entries[std::size_t(item)], item); }))
        return 0.0;
    for (std::size_t k = 0; k < loose.size(); ++k) {
        const Entry& e = loose[k];
        if (meetsBox(objects, e, ray, r, limit, cache) && test(e, looseBase + std::int32_t(k)))
            return 0.0;
    }

    if (blockers.empty()) return 1.0; // nearly every lit feeler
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
