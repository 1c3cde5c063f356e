// The SDL viewer's options, keys and drawing sequence.
#include "app/SceneViewerApp.h"

#include "trace/Camera.h"
#include "util/NumberText.h"

namespace {
constexpr int largestBlockSize = 1 << 29;
} // namespace

SceneViewerApp::SceneViewerApp(const std::string& fileName) : sceneFileName(fileName) {}

SceneViewerApp::~SceneViewerApp() = default;

void SceneViewerApp::init() {
    rayTracing = false;
    blockSize = 8;
    shadows = true;
    shadowMode = 1;
    bundleSize = 10;
    antiAliasing = false;
    antiAliasingMode = 1;
    jitterSamples = false;
    normalizeIntensity = false;
    intensityTarget = 1.1;
    showEye = false;
    showNormals = false;
    showRays = false;
    setStartCamera(*this, getWorldAspect());
    setSlideStep(0.1);
    readScene(sceneFileName);
    applySceneCamera();
}

void SceneViewerApp::display() {
    applySceneLights();
    lightingOn();
    drawScene();
    if (rayTracing) rayTraceScene(traceOptions());
    if (showEye) {
        const Point3D e = getEye();
        drawText(10, 15,
                 "eye = (" + doubleToString(e.x) + "," + doubleToString(e.y) + "," +
                     doubleToString(e.z) + ")",
                 YELLOW);
    }
}

TraceOptions SceneViewerApp::traceOptions() const {
    TraceOptions o;
    o.blockSize = blockSize;
    o.bundleSize = bundleSize;
    o.shadowMode = shadows ? shadowMode : 0;
    o.lightSize = 0.05;
    o.antiAliasingMode = antiAliasing ? antiAliasingMode : 0;
    o.jitterSamples = jitterSamples;
    o.jitterFraction = 0.1;
    o.normalizeIntensity = normalizeIntensity;
    o.intensityTarget = intensityTarget;
    o.recordNormals = showNormals;
    o.normalProbability = 0.001;
    o.recordRays = showRays;
    o.rayProbability = 0.001;
    return o;
}

void SceneViewerApp::keyboard(unsigned char key, int x, int y) {
    TOpenGLApp::keyboard(key, x, y);
    switch (key) {
    case '+':
        // A run works with 2 * blockSize plus the window size: doubling stops well before int
        // overflows, far beyond any window.
        if (blockSize <= largestBlockSize / 2) blockSize *= 2;
        break;
    case '-':
        blockSize /= 2;
        if (blockSize < 1) blockSize = 1;
        break;
    case 'R':
        rayTracing = true;
        break;
    case 'r':
        rayTracing = false;
        applySceneLights();
        break;
    case 'D':
        shadows = true;
        break;
    case 'd':
        shadows = false;
        break;
    case 'H':
        shadowMode = 2;
        break;
    case 'h':
        shadowMode = 1;
        break;
    case 'B':
        antiAliasingMode = 2;
        bundleSize = 30;
        break;
    case 'b':
        antiAliasingMode = 1;
        bundleSize = 10;
        break;
    case 'U':
        antiAliasing = true;
        break;
    case 'u':
        antiAliasing = false;
        break;
    case 'G':
        jitterSamples = true;
        break;
    case 'g':
        jitterSamples = false;
        break;
    case 'I':
        normalizeIntensity = true;
        break;
    case 'i':
        normalizeIntensity = false;
        applySceneLights();
        break;
    case 'P':
        intensityTarget += 0.1;
        break;
    case 'p':
        intensityTarget -= 0.1;
        if (intensityTarget < 0.1) intensityTarget = 0.1;
        break;
    case 'K':
        showEye = true;
        break;
    case 'k':
        showEye = false;
        break;
    case 'W':
        showNormals = true;
        break;
    case 'w':
        showNormals = false;
        break;
    case 'J':
        showRays = true;
        break;
    case 'j':
        showRays = false;
        break;
    default:
        break;
    }
    if (redisplayAfterKey) postRedisplay();
}
