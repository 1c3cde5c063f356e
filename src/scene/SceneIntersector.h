// The nearest-hit search and the shadow test over a scene's top-level objects, sped up by a
// bounding-volume hierarchy over the objects' own world boxes.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "math/Ray.h"
#include "objects/BoundingVolumeHierarchy.h"
#include "objects/Box.h"
#include "objects/HitContext.h"
#include "objects/HitList.h"
#include "scene/LightDirections.h"

class GeometricObject;

// What one worker's searches remember from ray to ray; the intersector itself does not change
// while it is searched, so any number of workers share it.
struct SearchCache {
    std::uint64_t build = 0; // the build the rest belongs to
    // Per light (its index modulo the slots), the object that last ended a shadow search
    // towards it (an entry, or entries.size() + a loose one), -1 for none: the next feeler,
    // often from a neighbouring point to the same light, tries it first.
    static constexpr int BLOCKER_SLOTS = 8;
    std::int32_t lastOpaqueBlocker[BLOCKER_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<std::pair<std::int32_t, double>> blockers; // (object index, transparency)
    // The boxes of the moving objects over every moment within sweptTime of the middle of
    // the shutter interval: a ray that misses one never needs the object's placement.
    std::vector<Box> sweptBoxes;
    double sweptTime = -1, sweptShutter = 0;
    // Their boxes at a moment, made as rays reach them, with the moment each was made for.
    std::vector<Box> moverBoxes;
    std::vector<std::uint64_t> moverMoments;
    const HitContext* boxesContext = nullptr;
};

// The searches give exactly what testing every object in order gives: the same record, the
// same product of transparencies. Boxes only skip objects that cannot be hit (or cannot be
// hit early enough); ties are broken by object order, and blockers are multiplied in object
// order.
class SceneIntersector {
public:
    using ObjectList = std::vector<std::unique_ptr<GeometricObject>>;

    // Builds the hierarchy for the objects, in up to the given number of threads. Until then,
    // after clear(), and whenever the list no longer has the size it was built for, every
    // search tests every object in order.
    void build(const ObjectList& objects,
               BoundingVolumeHierarchy::Instructions instructions =
                   BoundingVolumeHierarchy::bestInstructions(),
               int threads = BoundingVolumeHierarchy::DEFAULT_BUILD_THREADS);
    void clear();
    bool isBuilt() const { return built; }
    // After build: lists of what can block a feeler towards each of the lights (by index, as
    // the searches' light), for feelers that end within feelerOffset of the light; for a light
    // whose lists would hold more than maxLightEntries, none. In the background, the searches
    // walk the hierarchy until the lists are ready, with the same results; a build, clear,
    // destruction or move-assignment over the intersector waits for its lists first, and a
    // moved one takes them along.
    // With an eye, lists of what the rays that start there can meet, for the nearest hit.
    void buildLightDirections(const std::vector<Point3D>& lights, double feelerOffset,
                              std::size_t maxLightEntries = LightDirections::MAX_LIGHT_ENTRIES,
                              bool inBackground = false, std::optional<Point3D> eye = std::nullopt);
    // The lists once ready; empty ones until then.
    const LightDirections& getLightDirections() const;

    // The first record of the object whose first hit is nearest; of equal times, the
    // earlier object's.
    bool nearestHit(const ObjectList& objects, const Ray& ray, HitRecord& best,
                    SearchCache& cache) const;
    // The product of the transparencies of the objects whose first hit lies between the ray's
    // start and the light at t = lightDistance / |dir|, in object order, ending at a product
    // of zero.
    // light names the light for the cache of blockers.
    double transmittedFraction(const ObjectList& objects, const Ray& ray, double lightDistance,
                               SearchCache& cache, int light = 0) const {
        return transmittedFractionWithin(objects, ray, lightDistance / ray.dir.length(), cache,
                                         light);
    }
    // The same with the light at t = limit, in units of the ray's direction.
    double transmittedFractionWithin(const ObjectList& objects, const Ray& ray, double limit,
                                     SearchCache& cache, int light = 0) const;

    // The same searches over every object in order.
    static bool plainNearestHit(const ObjectList& objects, const Ray& ray, HitRecord& best);
    static double plainTransmittedFraction(const ObjectList& objects, const Ray& ray,
                                           double lightDistance) {
        return plainTransmittedFractionWithin(objects, ray, lightDistance / ray.dir.length());
    }
    static double plainTransmittedFractionWithin(const ObjectList& objects, const Ray& ray,
                                                 double limit);

    // Boxes that every ray the object reports a hit for meets somewhere ahead of its start
    // (see GeometricObject::requiredBounds): up to max of them, the smallest, without those as
    // large as the object's own box; returns how many.
    static int requiredBoxes(const GeometricObject& o, double rayStartBound, Box* out, int max);
    // The same for an object whose own box is known; all is room for the boxes to sort.
    static int requiredBoxes(const GeometricObject& o, double rayStartBound, const Box& own,
                             Box* out, int max, std::vector<Box>& all);

private:
    static constexpr int MAX_REQUIRED = 3;

    struct Entry {
        Box box; // at rest; infinite for an object without one
        std::int32_t index;
        std::int32_t requiredBegin, requiredCount; // in required
        std::int32_t mover;                        // in movers, or -1 for an object at rest
    };

    // Which hierarchy serves the ray: the near one, the far one, or none (nullptr: the plain
    // search).
    const BoundingVolumeHierarchy* hierarchyFor(const ObjectList& objects, const Ray& ray) const;
    // The cache belongs to this build, and its mover boxes to the ray's moment.
    void fit(const ObjectList& objects, const Ray& ray, SearchCache& cache) const {
        if (cache.build == buildNumber) {
            const HitContext* c = ray.hitContext;
            if (movers.empty() || !c || !c->moved) return;
            // Nearly every search of a moment: the swept boxes still hold its time.
            if (cache.boxesContext == c && c->onDemand && std::fabs(c->time) <= cache.sweptTime &&
                c->shutter == cache.sweptShutter)
                return;
        }
        refit(objects, ray, cache);
    }
    void refit(const ObjectList& objects, const Ray& ray, SearchCache& cache) const;
    // Whether the ray meets the entry's box at its moment at some t in [0, tMax].
    bool meetsBox(const ObjectList& objects, const Entry& e, const Ray& ray, const RaySlabs& r,
                  double tMax, SearchCache& cache) const;
    const Entry& entryAt(std::int32_t k) const {
        return k < std::int32_t(entries.size()) ? entries[std::size_t(k)]
                                                : loose[std::size_t(k) - entries.size()];
    }

    bool built = false;
    std::uint64_t buildNumber = 0;
    std::size_t objectCount = 0;
    // The boxes hold every hit of a ray that starts within rayStartBound in each coordinate,
    // a thousand times the scene's size. Their margins grow with that bound: rays that start
    // within twice the scene's size (every ray from a surface, and most from the eye) get boxes
    // of their own with smaller margins, so that a feeler leaving a face of a box-shaped object
    // does not meet that object's box.
    double rayStartBound = 0, nearStartBound = 0;
    // Every blocker's transparency lies in [+0, 1]: an opaque blocker then makes the product
    // +0 whatever the other factors, so the search may stop at the first one.
    bool opaqueEndsProduct = false;
    // Over bounded, resting objects: items index entries.
    BoundingVolumeHierarchy hierarchy, nearHierarchy;
    std::vector<Entry> entries;
    std::vector<Box> nearBoxes; // the entries' boxes in the near hierarchy
    // Over the near boxes: a feeler towards a light that has them tests its cell's entries in
    // place of the walk, which would meet no others, and so does a ray from the eye. Apart
    // from the intersector, so that a background build's target stays where it is when the
    // intersector moves.
    struct LightLists {
        std::vector<Box> boxes; // the near boxes, the builder's own: the intersector may move
        LightDirections directions;
        std::atomic<bool> ready{false};
        std::thread builder;
        ~LightLists() {
            if (builder.joinable()) builder.join();
        }
    };
    std::unique_ptr<LightLists> lightLists;
    const LightDirections* readyLists() const {
        const LightLists* l = lightLists.get();
        return l && l->ready.load(std::memory_order_acquire) ? &l->directions : nullptr;
    }
    std::vector<Entry> loose;         // moving and unbounded objects, tested one by one
    std::vector<Box> required;        // the entries' required boxes
    std::vector<std::int32_t> movers; // indices into loose of the objects that can move
};
