// The scene model: objects, lights, camera and rendering settings, the reader's state, the
// switches a ray-trace run sets, and what a run produces (ray count, recorded paths).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/ColorRGB.h"
#include "math/MatrixStack.h"
#include "math/Point3D.h"
#include "math/Ray.h"
#include "math/Vector3D.h"
#include "objects/GeometricObject.h"
#include "scene/DefinitionTable.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/PathSegment.h"
#include "scene/ProceduralTexture.h"
#include "scene/SceneIntersector.h"
#include "scene/SdlInput.h"
#include "scene/SolidTexture.h"
#include "scene/TokenKind.h"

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

    Point3D eyePoint{0, 0, 1}; // the driver puts the camera's eye here before a run
    Point3D viewPoint{0, 0, 0};
    double viewAngle = 45;
    Vector3D upDirection{0, 1, 0};
    bool eyePointSet = false, viewPointSet = false, viewAngleSet = false, upDirectionSet = false;

    std::vector<PathSegment> pathSegments;
    bool loaded = false;
    SolidTexture solidTexture;
    ProceduralTexture proceduralTexture;

    // --- the reader's state ---
    SdlInput input;
    int lineCounter = 1;
    int tokenLine = 1;
    MatrixStack transformStack;
    Material currentMaterial;

    // --- rendering settings ---
    bool shadowsOn = true;
    bool areaLightShadows = false;
    double lightSize = 0.05;
    bool showExtents = false;
    ColorRGB background{0, 0, 0.3};
    ColorRGB globalAmbient{0.1, 0.1, 0.1};
    LightAttenuation lightAttenuation;
    Atmosphere atmosphere;
    Fog fog;
    double shadowFeelerEpsilon = 0.000001;
    double reflectivityEpsilon = 0.000001;
    double transparencyEpsilon = 0.000001;
    bool adaptedShadows = false;
    double minReflectivity = 0.1;
    double minTransparency = 0.1;
    int maxRecursionDepth = 5;
    bool recordNormals = false;
    double normalProbability = 0;
    bool recordRays = false;
    double rayProbability = 0;

    // --- motion blur ---
    bool motionBlur = false;
    double shutterTime = 1.0;
    int motionBlurSamples = 8;
    double mbRotateAngle = 0; // pending for the next object
    Vector3D mbRotateAxis{0, 1, 0};
    Vector3D mbTranslate{0, 0, 0};
    Vector3D mbScale{1, 1, 1};

    // Rays cast since the last reset; a long render passes 2^31.
    std::uint64_t rayCount = 0;

    // Speeds up the searches of shade and shadowVisibility while a run has it prepared.
    SceneIntersector intersector;

    Scene();
    explicit Scene(const std::string& fileName);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void setDefaults();
    bool isLoaded() const { return loaded; }
    void addLight(const Light& light) { lights.push_back(light); }
    void addObject(std::unique_ptr<GeometricObject> object) {
        intersector.clear();
        objects.push_back(std::move(object));
    }
    void clearLightsAndObjects();

    // Motion blur.
    void clearMotionBlur();
    void setMotionBlurTime(double t);
    void restoreMotionBlur();
    bool isMotionBlurOn() const { return motionBlur; }
    double getShutterTime() const { return shutterTime; }
    int getMotionBlurSamples() const { return motionBlurSamples; }

    // Switches set by the ray-trace driver.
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
    std::vector<PathSegment>& getPathSegments() { return pathSegments; }
    std::uint64_t getRayCount() const { return rayCount; }
    void resetRayCount() { rayCount = 0; }

    // Reading (SceneReader.cpp).
    void readFromFile(const std::string& fileName);
    std::unique_ptr<GeometricObject> getGeometricObject();

    // Tokens and numbers (SceneTokens.cpp).
    void setInput(std::string text); // a fresh input; line counters back to 1
    std::string readToken();
    static TokenKind classifyToken(const std::string& token);
    static bool isIdentifier(const std::string& token);
    double getDouble(); // ends the program with status 1 on a malformed number

    // The hierarchy over the objects as they are now, for the searches of a run; until it is
    // released again, objects change only through setMotionBlurTime and restoreMotionBlur.
    void prepareIntersection() { intersector.build(objects); }
    void releaseIntersection() { intersector.clear(); }

    // Shading (SceneShading.cpp).
    ColorRGB shade(const Ray& ray);
    double shadowVisibility(const Ray& feeler);
};
