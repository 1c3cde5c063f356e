// The scene model: defaults, lists, OpenGL display, motion blur.
#include "scene/Scene.h"

#include <GL/gl.h>

#include <algorithm>

#include "math/ScalarFunctions.h"

namespace {
void toFloats(double x, double y, double z, float out[4]) {
    out[0] = toFloat(x), out[1] = toFloat(y), out[2] = toFloat(z), out[3] = 1.0f;
}
} // namespace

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

// Only the first GL_MAX_LIGHTS lights reach OpenGL: the light numbers after them are not valid
// enums. The ray tracer still uses every light.
void Scene::applyLightsAndFog() const {
    float f[4];
    toFloats(globalAmbient.r, globalAmbient.g, globalAmbient.b, f);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, f);
    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    const std::size_t count = std::min(lights.size(), std::size_t(maxLights > 0 ? maxLights : 0));
    for (std::size_t i = 0; i < count; ++i) {
        const Light& l = lights[i];
        const GLenum id = GLenum(GL_LIGHT0 + i);
        const float noAmbient[4] = {0, 0, 0, 1};
        glLightfv(id, GL_AMBIENT, noAmbient);
        toFloats(l.colour.r, l.colour.g, l.colour.b, f);
        glLightfv(id, GL_DIFFUSE, f);
        glLightfv(id, GL_SPECULAR, f);
        toFloats(l.position.x, l.position.y, l.position.z, f);
        glLightfv(id, GL_POSITION, f);
        if (l.isSpot) {
            toFloats(l.spotDirection.x, l.spotDirection.y, l.spotDirection.z, f);
            glLightfv(id, GL_SPOT_DIRECTION, f);
            glLightf(id, GL_SPOT_CUTOFF, toFloat(l.spotCutoff));
            glLightf(id, GL_SPOT_EXPONENT, toFloat(l.spotExponent));
        }
        glLightf(id, GL_CONSTANT_ATTENUATION, toFloat(lightAttenuation.constant));
        glLightf(id, GL_LINEAR_ATTENUATION, toFloat(lightAttenuation.linear));
        glLightf(id, GL_QUADRATIC_ATTENUATION, toFloat(lightAttenuation.quadratic));
        glEnable(id);
    }
    if (fog.start != fog.end) {
        toFloats(fog.colour.r, fog.colour.g, fog.colour.b, f);
        glFogfv(GL_FOG_COLOR, f);
        glHint(GL_FOG_HINT, GL_DONT_CARE);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, toFloat(fog.start));
        glFogf(GL_FOG_END, toFloat(fog.end));
        glEnable(GL_FOG);
    }
}

void Scene::drawObjects(bool clearDepth) const {
    glClearColor(toFloat(background.r), toFloat(background.g), toFloat(background.b), 1.0f);
    glClear(clearDepth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    for (const auto& o : objects) {
        o->setGLMaterial();
        o->drawOpenGL();
        if (showExtents) {
            glColor4f(1, 1, 1, 1);
            const float zero[4] = {0, 0, 0, 1}, one[4] = {1, 1, 1, 1};
            glMaterialfv(GL_FRONT, GL_AMBIENT, zero);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, zero);
            glMaterialfv(GL_FRONT, GL_SPECULAR, zero);
            glMaterialf(GL_FRONT, GL_SHININESS, 0);
            glMaterialfv(GL_FRONT, GL_EMISSION, one);
            o->drawExtent();
        }
    }
}
