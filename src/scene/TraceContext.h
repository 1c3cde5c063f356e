// What one ray-trace worker changes while the scene stays as it was read: the run's switches,
// the rays it counts and the paths it records, the moment of the shutter interval it traces,
// the searches' caches and its scratch lists.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "math/Point3D.h"
#include "math/Ray.h"
#include "objects/HitContext.h"
#include "scene/PathSegment.h"
#include "scene/SceneIntersector.h"

class RayTreeRecorder;
class Scene;

class TraceContext {
public:
    // A context for traces of the scene: at rest, with the scene's mesh tolerance, and the
    // switches a run starts with.
    explicit TraceContext(const Scene& scene);
    TraceContext(const TraceContext&) = delete;
    TraceContext& operator=(const TraceContext&) = delete;

    // --- the switches a run sets ---
    bool shadowsOn = true;
    bool areaLightShadows = false;
    double lightSize = 0.05;
    bool recordNormals = false;
    double normalProbability = 0;
    bool recordRays = false;
    double rayProbability = 0;
    Point3D eyePoint{0, 0, 1}; // the camera's eye: the distances of atmosphere and fog

    void enableShadows() { shadowsOn = true; }
    void disableShadows() { shadowsOn = false; }
    void enableAreaLight() { areaLightShadows = true; }
    void disableAreaLight() { areaLightShadows = false; }
    void setLightSize(double size) { lightSize = size; }
    void enableNormalRecording(double probability) {
        recordNormals = true;
        normalProbability = probability;
    }
    void disableNormalRecording() { recordNormals = false; }
    void enableRayRecording(double probability) {
        recordRays = true;
        rayProbability = probability;
    }
    void disableRayRecording() { recordRays = false; }

    // --- what a run produces ---
    std::uint64_t rayCount = 0; // a long render passes 2^31
    std::vector<PathSegment> pathSegments;
    std::uint64_t getRayCount() const { return rayCount; }
    void resetRayCount() { rayCount = 0; }
    std::vector<PathSegment>& getPathSegments() { return pathSegments; }

    // Told about every ray of the trace when set (picking one pixel); none in ordinary runs.
    RayTreeRecorder* rayTree = nullptr;

    // --- the moment traced ---
    // Places every moving primitive of the scene at moment t of its shutter interval; the rays
    // that carry hitContext() see them there.
    void setMotionBlurTime(double t);
    // Back to rest.
    void restoreMotionBlur();
    const HitContext* hitContext() const { return &moment; }

    // --- the searches' caches and the shader's scratch ---
    SearchCache search;
    // Bundles by recursion level: the bundle of a level is walked while its rays recurse
    // into the next level. A deque keeps the lists in place as deeper levels are added.
    std::vector<Ray>& bundleForLevel(int level);
    std::vector<Ray> feelerBundle;

private:
    const Scene& scene;
    HitContext moment;
    std::deque<std::vector<Ray>> levelBundles;
};
