// The SDL viewer's options, keys, mouse and drawing sequence, its coarse-to-fine passes and
// the reading of its scene file again.
#include "app/SceneViewerApp.h"

#include <GL/freeglut.h>

#include <cmath>
#include <ctime>
#include <iostream>
#include <thread>

#include "math/ScalarFunctions.h"
#include "scene/SceneReload.h"
#include "trace/Camera.h"
#include "trace/CameraStatements.h"
#include "trace/PixelPick.h"
#include "util/NumberText.h"

namespace {
constexpr int largestBlockSize = 1 << 29;
// Mouse steps: degrees of orbit and the power of e of the distance, per pixel dragged; a
// press that moves no further than this many pixels is still a click.
constexpr double ORBIT_DEGREES_PER_PIXEL = 0.5;
constexpr double DOLLY_PER_PIXEL = 0.01;
constexpr int CLICK_SLACK = 2;
// A pass that grows is shown this often; a pass that ends, at once.
constexpr auto PAINT_INTERVAL = std::chrono::milliseconds(40);
// How long idle waits for a row of a finer pass before it returns to the events.
constexpr auto PASS_WAIT = std::chrono::milliseconds(15);
constexpr auto WATCH_INTERVAL = std::chrono::milliseconds(500);

// v turned about the unit axis k by angle degrees (Rodrigues).
Vector3D rotated(const Vector3D& v, const Vector3D& k, double angle) {
    const double c = std::cos(degToRad(angle)), s = std::sin(degToRad(angle));
    return v * c + k.cross(v) * s + k * (k.dot(v) * (1 - c));
}

bool sameFrame(const Camera& a, const Camera& b) {
    return a.eye == b.eye && a.u == b.u && a.v == b.v && a.n == b.n && a.viewAngle == b.viewAngle &&
           a.shapeWindow.left == b.shapeWindow.left && a.shapeWindow.top == b.shapeWindow.top;
}
} // namespace

SceneViewerApp::SceneViewerApp(const std::string& fileName, int threadCount, bool watch)
    : sceneFileName(fileName), threads(threadCount < 1 ? 1 : threadCount), watchFiles(watch) {
    // The clock's seed, as the frame gave it, but known: the blocks of runs with workers draw
    // from it, and a pick names it.
    plan.seed = std::uint32_t(std::time(nullptr));
    plan.threads = threads;
    seedRandom(plan.seed);
}

SceneViewerApp::~SceneViewerApp() {
    stopRefining();
}

void SceneViewerApp::init() {
    stopRefining();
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
    coarseToFine = false;
    pickedLines.clear();
    heldButton = -1;
    dragging = false;
    setStartCamera(*this, getWorldAspect());
    setSlideStep(0.1);
    readScene(sceneFileName);
    applySceneCamera();
    startView = camera;
    if (watchFiles) {
        fileWatch.watch(sceneFileName);
        lastWatch = std::chrono::steady_clock::now();
    }
}

void SceneViewerApp::display() {
    // Whatever asked for this frame, a pass under way is for a picture no longer wanted.
    stopRefining();
    applySceneLights();
    lightingOn();
    drawScene();
    if (rayTracing) {
        if (coarseToFine && !accumAntiAliasing && coarseToFinePasses(blockSize).size() > 1)
            traceCoarseToFine();
        else
            rayTraceScene(traceOptions(), tracePlan());
    }
    drawOverlays();
}

void SceneViewerApp::drawOverlays() {
    if (!pickedLines.empty()) {
        // The whole tree shows, also where it runs inside the objects drawn.
        if (depthBuffered) glDisable(GL_DEPTH_TEST);
        drawPaths(pickedLines);
        if (depthBuffered) glEnable(GL_DEPTH_TEST);
    }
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

// --- coarse to fine ---

// The first pass runs here, on the GLUT thread, so the frame presented already shows it; the
// finer ones run on a thread of their own, driven by idle. Every pass starts from the random
// state the sequence began with, and the last one hands its end on: the finished picture and
// the sequence after it are those of a direct run at the chosen block size.
void SceneViewerApp::traceCoarseToFine() {
    sequenceOptions = traceOptions();
    passSizes = coarseToFinePasses(blockSize);
    passIndex = 0;
    sequenceRandom = getRandomState();
    sequenceTimer.startTiming();
    TraceOptions first = sequenceOptions;
    first.blockSize = passSizes[0];
    if (!traceIntoWindow(first, tracePlan())) return;
    sequenceRays = tracedRays;
    setRandomState(sequenceRandom);
    passIndex = 1;
    refining = true;
    startPass();
}

void SceneViewerApp::startPass() {
    TraceOptions o = sequenceOptions;
    o.blockSize = passSizes[passIndex];
    if (background.start(scene, camera, windowWidth, windowHeight, o, tracePlan(), tracedPicture,
                         sequenceRandom)) {
        lastPaint = std::chrono::steady_clock::now();
        return;
    }
    // No thread to be had: the chosen size at once, as without coarse-to-fine.
    refining = false;
    o.blockSize = passSizes.back();
    setRandomState(sequenceRandom);
    if (traceIntoWindow(o, tracePlan())) {
        sequenceTimer.stopTiming();
        std::cout << renderReport(sequenceTimer.elapsedSeconds(), sequenceRays + tracedRays)
                  << std::endl;
        if (o.recordNormals || o.recordRays) drawPaths(tracedPaths);
        drawOverlays();
        present();
    }
}

void SceneViewerApp::refine() {
    const bool changed = background.waitForProgress(PASS_WAIT);
    if (background.ended()) {
        background.copyPicture(tracedPicture);
        BackgroundTrace::Result r = background.collect();
        if (!r.complete) {
            refining = false;
            return;
        }
        sequenceRays += r.rays;
        if (++passIndex < passSizes.size()) {
            drawPicture(tracedPicture);
            drawOverlays();
            present();
            startPass();
            return;
        }
        refining = false;
        tracedRays = sequenceRays;
        tracedPaths = std::move(r.paths);
        if (!tracePlan()) setRandomState(r.random);
        sequenceTimer.stopTiming();
        std::cout << renderReport(sequenceTimer.elapsedSeconds(), sequenceRays) << std::endl;
        drawPicture(tracedPicture);
        if (sequenceOptions.recordNormals || sequenceOptions.recordRays) drawPaths(tracedPaths);
        drawOverlays();
        present();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (changed && now - lastPaint >= PAINT_INTERVAL) {
        RGBApixmap growing;
        background.copyPicture(growing);
        drawPicture(growing);
        drawOverlays();
        present();
        lastPaint = now;
    }
}

void SceneViewerApp::stopRefining() {
    background.cancel();
    refining = false;
}

void SceneViewerApp::refreshPicture() {
    const bool shown = rayTracing && !accumAntiAliasing &&
                       tracedPicture.getNumRows() == windowHeight &&
                       tracedPicture.getNumCols() == windowWidth;
    if (refining) return; // the next paint of the pass brings the overlays
    if (!shown) {
        postRedisplay();
        return;
    }
    drawPicture(tracedPicture);
    const TraceOptions o = traceOptions();
    if (o.recordNormals || o.recordRays) drawPaths(tracedPaths);
    drawOverlays();
    present();
}

// --- keys ---

void SceneViewerApp::keyboard(unsigned char key, int x, int y) {
    // Keys that want no new frame unless they change what it shows: the frame's handling,
    // which has none of them, would ask for one.
    switch (key) {
    case 'q':
        redisplayAfterKey = printCamera();
        if (redisplayAfterKey) postRedisplay();
        return;
    case 'Q':
        redisplayAfterKey = false;
        reloadScene(); // a scene read anew asks for its frame itself
        return;
    case ' ':
        redisplayAfterKey = false;
        pickedLines.clear();
        refreshPicture();
        return;
    case 27:
        // Before ESC ends the program: a pass must not outlive what it traces.
        stopRefining();
        break;
    default:
        break;
    }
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
    case 'o':
        coarseToFine = true;
        break;
    case 'O':
        coarseToFine = false;
        break;
    case '0':
        resetCamera();
        break;
    default:
        break;
    }
    if (redisplayAfterKey) postRedisplay();
}

bool SceneViewerApp::printCamera() {
    const Camera before = camera;
    const CameraStatements s = cameraAsStatements(camera, windowWidth, windowHeight, blockSize);
    std::cout << s.text << std::flush;
    // The numbers read back exactly: from now on the view is the one the statements give.
    setCamera(s.eye, s.viewPoint, s.up);
    setShape(s.viewAngle, before.aspectRatio, before.nearDist, before.farDist);
    return !sameFrame(before, camera);
}

bool SceneViewerApp::reloadScene() {
    stopRefining();
    Scene fresh;
    const bool clean = readSceneCleanly(fresh, sceneFileName);
    if (watchFiles) fileWatch.watch(sceneFileName); // the files it names may have changed too
    if (!clean) {
        std::cout << "SceneViewerApp::reloadScene() -> the scene on show is kept, its file was not "
                     "read cleanly ["
                  << sceneFileName << "]." << std::endl;
        return false;
    }
    scene = std::move(fresh);
    // 0 now goes back to where the file as it is now starts the view.
    Camera start;
    setStartCamera(start, startView.aspectRatio);
    ::applySceneCamera(start, scene);
    startView = start;
    pickedLines.clear();
    postRedisplay();
    return true;
}

void SceneViewerApp::resetCamera() {
    const Camera start = startView;
    setCamera(start.eye, start.look, start.up);
    setShape(start.viewAngle, start.aspectRatio, start.nearDist, start.farDist);
}

// --- mouse ---

void SceneViewerApp::mouse(int button, int state, int x, int y) {
    if (button != GLUT_LEFT_BUTTON && button != GLUT_RIGHT_BUTTON) return;
    if (state == GLUT_DOWN) {
        if (heldButton >= 0) return; // a second button while one is held changes nothing
        heldButton = button;
        pressX = lastX = x;
        pressY = lastY = y;
        dragging = false;
        return;
    }
    if (button != heldButton) return;
    heldButton = -1;
    if (!dragging && button == GLUT_LEFT_BUTTON) pickAt(x, y);
    dragging = false;
}

void SceneViewerApp::motion(int x, int y) {
    if (heldButton < 0) return;
    if (!dragging) {
        if (std::abs(x - pressX) <= CLICK_SLACK && std::abs(y - pressY) <= CLICK_SLACK) return;
        dragging = true;
    }
    const int dx = x - lastX, dy = y - lastY;
    lastX = x;
    lastY = y;
    if (heldButton == GLUT_LEFT_BUTTON)
        orbit(dx, dy);
    else
        dolly(dy);
    postRedisplay();
}

void SceneViewerApp::orbit(int dx, int dy) {
    const Point3D look = camera.look;
    Vector3D up = camera.up;
    Vector3D offset = camera.eye - look;
    if (offset.length() == 0 || up.length() == 0) return;
    up.normalize();
    // Dragging right turns the scene right: the eye goes left about it; dragging down shows
    // it more from above.
    offset = rotated(offset, up, -ORBIT_DEGREES_PER_PIXEL * dx);
    Vector3D right = up.cross(offset);
    if (right.length() > 0) {
        right.normalize();
        const Vector3D tilted = rotated(offset, right, -ORBIT_DEGREES_PER_PIXEL * dy);
        // Never over the pole, where the up vector would lie along the line of sight.
        const double cosine = tilted.dot(up) / tilted.length();
        if (std::fabs(cosine) < std::cos(degToRad(1))) offset = tilted;
    }
    setCamera(look + offset, look, camera.up);
}

void SceneViewerApp::dolly(int dy) {
    const Point3D look = camera.look;
    const Vector3D offset = camera.eye - look;
    const Vector3D moved = offset * std::exp(DOLLY_PER_PIXEL * dy);
    // Not onto the look point, where the view would have no direction.
    if (moved.length() < 1e-6) return;
    setCamera(look + moved, look, camera.up);
}

// --- pick ---

void SceneViewerApp::pickAt(int x, int y) {
    const PixelPick pick =
        ::pickPixel(scene, camera, windowWidth, windowHeight, traceOptions(), plan.seed, x, y);
    std::cout << pick.text << std::flush;
    pickedLines = pick.lines;
    refreshPicture();
}

// --- idle ---

void SceneViewerApp::idle() {
    TOpenGLApp::idle();
    const bool moving = fly || (continuous && lastMotion != CameraMotion::None);
    if (refining) refine();
    if (watchFiles) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastWatch >= WATCH_INTERVAL) {
            lastWatch = now;
            if (fileWatch.changed()) reloadScene();
        }
    }
    // GLUT calls idle without pause: with nothing to do, leave the cores to others.
    if (!moving && !refining) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
