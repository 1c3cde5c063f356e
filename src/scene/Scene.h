// The scene model: objects, lights, camera and rendering settings, and the searches over the
// objects. Once read, a scene does not change while it is traced; what a trace changes lives
// in a TraceContext, so any number of workers trace one scene.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "math/ColorRGB.h"
#include "math/Point3D.h"
#include "math/Ray.h"
#include "math/Vector3D.h"
#include "objects/GeometricObject.h"
#include "scene/DefinitionTable.h"
#include "scene/Light.h"
#include "scene/ProceduralTexture.h"
#include "scene/SceneIntersector.h"
#include "scene/SolidTexture.h"
#include "scene/TraceContext.h"

class Primitive;
class ReadListener;

struct LightAttenuation {
    double constant = 1, linear = 0, quadratic = 0;
};

// Distance-based blend towards a colour; both scales lie in [0, 1].
struct Atmosphere {
    double nearDistance = 0, nearScale = 1, farDistance = 0, farScale = 1;
    ColorRGB colour;
};

// No fog while start equals end.
struct Fog {
    double start = 0, end = 0;
    ColorRGB colour;
};

class Scene {
public:
    // --- what a file describes ---
    DefinitionTable definitions;
    std::vector<Light> lights;
    std::vector<std::unique_ptr<GeometricObject>> objects; // top level, in file order

    Point3D eyePoint{0, 0, 1};
    Point3D viewPoint{0, 0, 0};
    double viewAngle = 45;
    Vector3D upDirection{0, 1, 0};
    bool eyePointSet = false, viewPointSet = false, viewAngleSet = false, upDirectionSet = false;

    bool loaded = false;
    SolidTexture solidTexture;
    ProceduralTexture proceduralTexture;

    // --- rendering settings ---
    bool showExtents = false;
    ColorRGB background{0, 0, 0.3};
    ColorRGB globalAmbient{0.1, 0.1, 0.1};
    LightAttenuation lightAttenuation;
    Atmosphere atmosphere;
    Fog fog;
    double shadowFeelerEpsilon = 0.000001;
    double reflectivityEpsilon = 0.000001;
    double transparencyEpsilon = 0.000001;
    double meshEpsilon = 0.000001; // mesh triangles report hits beyond it
    bool adaptedShadows = false;
    double minReflectivity = 0.1;
    double minTransparency = 0.1;
    int maxRecursionDepth = 5;
    bool motionBlur = false;
    double shutterTime = 1.0;
    int motionBlurSamples = 8;

    Scene();
    explicit Scene(const std::string& fileName);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // A scene read anew takes the place of the one on show; nothing may be tracing either.
    Scene(Scene&&) = default;
    Scene& operator=(Scene&&) = default;

    void setDefaults();
    bool isLoaded() const { return loaded; }
    void addLight(const Light& light) { lights.push_back(light); }
    // The scene takes the object; its moving primitives get their motion slots.
    void addObject(std::unique_ptr<GeometricObject> object);
    void clearLightsAndObjects();

    // Reads an SDL file from the defaults (SceneReader), and prepares the searches. A listener
    // hears of every problem with its place (scene/ReadListener.h).
    void readFromFile(const std::string& fileName, ReadListener* listener = nullptr);

    bool isMotionBlurOn() const { return motionBlur; }
    double getShutterTime() const { return shutterTime; }
    int getMotionBlurSamples() const { return motionBlurSamples; }
    // The primitives that move, by motion slot.
    const std::vector<const Primitive*>& getMovingPrimitives() const { return movingPrimitives; }

    // The hierarchy over the objects as they are now, and the lights' lists of what can block
    // a feeler towards them: the searches test every object in order until it is built, and
    // again after an object is added. Built in up to the given number of threads (none
    // given, or 0 as a sequential trace has: the hierarchy's default). With the eye of the trace
    // to come, also lists of what the rays from it can meet.
    void prepareSearch(int threads = BoundingVolumeHierarchy::DEFAULT_BUILD_THREADS,
                       std::optional<Point3D> eye = std::nullopt);
    const SceneIntersector& getIntersector() const { return intersector; }

    // Shading (SceneShading.cpp): what the context's switches ask for, counted and recorded in
    // the context.
    ColorRGB shade(const Ray& ray, TraceContext& context) const;
    double shadowVisibility(const Ray& feeler, TraceContext& context) const;
    // The same for a feeler whose direction's length, the light's distance, is known, towards
    // the light of the given index (for the searches' cache).
    double shadowVisibility(const Ray& feeler, double lightDistance, int light,
                            TraceContext& context) const;

private:
    // shadowVisibility with a recorded tree, area lights or adapted shadows: out of line, so
    // that the usual single feeler costs little more than its search.
    [[gnu::noinline]] double generalShadowVisibility(const Ray& feeler, double lightDistance,
                                                     int light, TraceContext& context) const;

    SceneIntersector intersector;
    std::vector<const Primitive*> movingPrimitives;
};
