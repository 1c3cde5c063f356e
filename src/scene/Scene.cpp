// The scene model: defaults, lists, motion blur.
#include "scene/Scene.h"

#include <algorithm>

#include "math/ScalarFunctions.h"

Scene::Scene() {
    setDefaults();
}

Scene::Scene(const std::string& fileName) {
    setDefaults();
    readFromFile(fileName);
}

Scene::~Scene() = default;

void Scene::setDefaults() {
    loaded = false;
    definitions.clear();
    clearLightsAndObjects();

    eyePointSet = viewPointSet = viewAngleSet = upDirectionSet = false;
    eyePoint = Point3D(0, 0, 1);
    viewPoint = Point3D(0, 0, 0);
    viewAngle = 45;
    upDirection = Vector3D(0, 1, 0);
    background = ColorRGB(0, 0, 0.3);
    globalAmbient = ColorRGB(0.1, 0.1, 0.1);
    lightAttenuation = LightAttenuation();
    atmosphere = Atmosphere();
    fog = Fog();
    shadowFeelerEpsilon = reflectivityEpsilon = transparencyEpsilon = 0.000001;
    adaptedShadows = false;
    minReflectivity = 0.1;
    minTransparency = 0.1;
    maxRecursionDepth = 5;
    pathSegments.clear();

    shadowsOn = true;
    areaLightShadows = false;
    lightSize = 0.05;
    showExtents = false;

    currentMaterial.setToDefaults();

    // Every file read gets fresh noise tables and so advances the random sequence by 512 draws.
    solidTexture.fillTables();

    recordNormals = false;
    motionBlur = false;
    shutterTime = 1.0;
    motionBlurSamples = 8;
    clearMotionBlur();
    rayCount = 0;
}

void Scene::clearLightsAndObjects() {
    intersector.clear();
    lights.clear();
    objects.clear();
}

void Scene::clearMotionBlur() {
    mbRotateAngle = 0;
    mbRotateAxis = Vector3D(0, 1, 0);
    mbTranslate = Vector3D(0, 0, 0);
    mbScale = Vector3D(1, 1, 1);
    currentMaterial.motionBlurEnabled = false;
}

void Scene::setMotionBlurTime(double t) {
    for (auto& o : objects) o->moveToTime(t, shutterTime);
    intersector.refresh();
}

void Scene::restoreMotionBlur() {
    for (auto& o : objects) o->restoreTransformation();
    intersector.refresh();
}
