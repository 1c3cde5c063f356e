// A worker's trace state: switches, moments of the shutter interval, scratch bundles.
#include "scene/TraceContext.h"

#include "objects/Primitive.h"
#include "scene/Scene.h"

TraceContext::TraceContext(const Scene& s) : scene(s) {
    moment.meshEpsilon = s.meshEpsilon;
    moment.placements.resize(s.getMovingPrimitives().size());
}

void TraceContext::setMotionBlurTime(double t) {
    const std::vector<const Primitive*>& moving = scene.getMovingPrimitives();
    moment.placements.resize(moving.size());
    for (std::size_t i = 0; i < moving.size(); ++i)
        moving[i]->moveToTime(t, scene.getShutterTime(), moment.placements[i]);
    moment.moved = true;
    ++moment.moment;
}

void TraceContext::restoreMotionBlur() {
    moment.moved = false;
}

std::vector<Ray>& TraceContext::bundleForLevel(int level) {
    const std::size_t i = level < 0 ? 0 : std::size_t(level);
    while (levelBundles.size() <= i) levelBundles.emplace_back();
    return levelBundles[i];
}
