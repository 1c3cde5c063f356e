// The scene model: defaults, lists, motion slots.
#include "scene/Scene.h"

#include <new>

#include "objects/Primitive.h"
#include "scene/SceneReader.h"

// Sets a scene to its defaults, takes in objects and prepares the search through them. Adding or
// clearing objects empties the intersector, so prepareSearch has to run after the last change;
// readFromFile does this itself once the reader has left the scene loaded.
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
    meshEpsilon = 0.000001;
    adaptedShadows = false;
    minReflectivity = 0.1;
    minTransparency = 0.1;
    maxRecursionDepth = 5;
    showExtents = false;

    // Every file read gets fresh noise tables and so advances the random sequence by 512 draws.
    solidTexture.fillTables();

    motionBlur = false;
    shutterTime = 1.0;
    motionBlurSamples = 8;
}

void Scene::addObject(std::unique_ptr<GeometricObject> object) {
    intersector.clear();
    if (object) {
        // Kept from call to call: a read adds thousands of objects, one at a time.
        thread_local std::vector<Primitive*> prims;
        // The buffer still holds the pointers of the previous call, which would otherwise get
        // slots a second time.
        prims.clear();
        object->collectPrimitives(prims);
        for (Primitive* p : prims) {
            p->motionSlot = -1;
            if (!p->material.motionBlurEnabled) continue;
            // The slot is the primitive's index in movingPrimitives, so it is taken before the
            // push_back: with three entries there, the next one gets 3. Unblurred primitives keep
            // -1.
            p->motionSlot = int(movingPrimitives.size());
            movingPrimitives.push_back(p);
        }
    }
    // Moved last, since the steps above still need object. A null object is stored as well.
    objects.push_back(std::move(object));
}

void Scene::prepareSearch(int threads, std::optional<Point3D> eye) {
    intersector.build(objects, BoundingVolumeHierarchy::bestInstructions(),
                      threads > 0 ? threads : BoundingVolumeHierarchy::DEFAULT_BUILD_THREADS);
    std::vector<Point3D> positions;
    positions.reserve(lights.size());
    for (const Light& l : lights) positions.push_back(l.position);
    intersector.buildLightDirections(positions, shadowFeelerEpsilon,
                                     LightDirections::MAX_LIGHT_ENTRIES, true, eye);
}

void Scene::clearLightsAndObjects() {
    intersector.clear();
    lights.clear();
    objects.clear();
    // These are plain pointers to primitives of the objects just destroyed, so they have to go
    // too.
    movingPrimitives.clear();
}

void Scene::readFromFile(const std::string& fileName, ReadListener* listener) {
    SceneReader reader(*this);
    reader.setListener(listener);
    reader.readFromFile(fileName);
    if (!loaded) return;
    try {
        prepareSearch();
    } catch (const std::bad_alloc&) {
        // Memory can also run out after the reading itself, so the reader is kept until here to
        // handle both cases alike.
        reader.outOfMemory(fileName);
    }
}
