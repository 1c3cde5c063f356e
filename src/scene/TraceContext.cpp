// A worker's trace state: switches, moments of the shutter interval, scratch bundles.
#include "scene/TraceContext.h"

#include "objects/Primitive.h"
#include "scene/Scene.h"

TraceContext::TraceContext(const Scene& s) : scene(s) {
    moment.meshEpsilon = s.meshEpsilon;
    moment.placements.resize(s.getMovingPrimitives().size());
    moment.onDemand = true;
}

// The placements are made as the moment's rays reach the movers.
void TraceContext::setMotionBlurTime(double t) {
    moment.placements.resize(scene.getMovingPrimitives().size());
    moment.time = t;
    moment.shutter = scene.getShutterTime();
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
