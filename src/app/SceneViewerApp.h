// The SDL viewer: draws one scene file with OpenGL and ray-traces it on request, on all cores
// and from coarse to fine if asked; picks a pixel's ray tree, prints the camera as SDL, reads
// the scene again, and flies the camera with the mouse.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/TOpenGLApp.h"
#include "math/Random.h"
#include "scene/SceneFileWatch.h"
#include "trace/BackgroundTrace.h"
#include "trace/Timer.h"

class SceneViewerApp : public TOpenGLApp {
public:
    // threads: 1 traces on the GLUT thread with the program's one random sequence; more trace
    // with that many workers, each block drawing from (the seed, its number). watch: read the
    // scene again whenever one of its files changes.
    explicit SceneViewerApp(const std::string& sceneFileName, int threads = 1, bool watch = false);
    ~SceneViewerApp() override;

    void init() override;
    void display() override;
    void keyboard(unsigned char key, int x, int y) override;
    // Left button: a click picks the pixel, a drag orbits the look point; right button: a
    // drag moves towards or away from it.
    void mouse(int button, int state, int x, int y) override;
    void motion(int x, int y) override;
    // Camera motion of the frame, the passes of coarse-to-fine tracing, the file watch.
    void idle() override;

    // The run the option keys stand for.
    TraceOptions traceOptions() const;
    // The workers of a run, none with one thread.
    const ParallelPlan* tracePlan() const { return threads > 1 ? &plan : nullptr; }

    // Prints the ray tree of window pixel (x, y) (from the top-left corner) and draws it over
    // the picture until the next pick or the space key.
    void pickAt(int x, int y);
    // Prints the camera as scene statements and takes on exactly the camera they give; true
    // when that changed the camera at all.
    bool printCamera();
    // Reads the scene file again into a scene of its own; only a clean read replaces the
    // scene on show. The camera stays.
    bool reloadScene();
    // The camera the scene file started the view with.
    void resetCamera();
    // Turns the eye about the look point: dx pixels about the up vector, dy about the right.
    void orbit(int dx, int dy);
    // Moves the eye towards (dy < 0) or away from the look point.
    void dolly(int dy);
    // A coarse-to-fine sequence is still tracing its finer passes.
    bool isRefining() const { return refining; }

protected:
    // The pick's lines and the eye text over what was drawn.
    void drawOverlays();
    // The last finished picture again with its overlays, when one is on show; otherwise a
    // redisplay.
    void refreshPicture();
    void traceCoarseToFine();
    // One step of the finer passes: paints what is new, starts the next pass, reports.
    void refine();
    void stopRefining();
    void startPass();

    std::string sceneFileName;
    bool rayTracing = false;
    int blockSize = 8;
    bool shadows = true;
    int shadowMode = 1;  // 1 simple feelers, 2 area-light bundles
    int bundleSize = 10; // rays in the bundle of every primary ray
    bool antiAliasing = false;
    int antiAliasingMode = 1; // 1 five rays per block, 2 nine
    bool jitterSamples = false;
    bool normalizeIntensity = false;
    double intensityTarget = 1.1;
    bool showEye = false;
    bool showNormals = false;
    bool showRays = false;
    bool coarseToFine = false;

    int threads = 1;
    ParallelPlan plan;
    Camera startView; // as init left it, for the 0 key
    std::vector<PathSegment> pickedLines;

    // The coarse-to-fine sequence under way.
    bool refining = false;
    BackgroundTrace background;
    std::vector<int> passSizes;
    std::size_t passIndex = 0;
    TraceOptions sequenceOptions;
    RandomState sequenceRandom{};
    std::uint64_t sequenceRays = 0;
    Timer sequenceTimer;
    std::chrono::steady_clock::time_point lastPaint;

    // The mouse: the button held (-1 none), where it went down, where it was last.
    int heldButton = -1;
    int pressX = 0, pressY = 0, lastX = 0, lastY = 0;
    bool dragging = false;

    bool watchFiles = false;
    SceneFileWatch fileWatch;
    std::chrono::steady_clock::time_point lastWatch;
};
