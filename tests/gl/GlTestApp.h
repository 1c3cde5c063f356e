// The one window of a GL test process and the viewer application that owns it.
//
// GLUT can be initialised once per process, so GlMain.cpp opens one window before any test
// runs (320 x 240, double-buffered, with depth and accumulation buffers, titled
// "sdlview gl tests") and keeps its OpenGL context current. Tests reach it through glTestApp().
// Under ctest every test runs in a process of its own; a test that changes shared state and
// wants a fresh start (the frame's defaults and the viewer's init) calls restart().
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <vector>

#include "app/SceneViewerApp.h"

class GlTestApp : public SceneViewerApp {
public:
    static constexpr const char* SCENE_FILE = "tests/data/gl/empty.sdl";

    GlTestApp();
    void display() override; // records the eye, then the viewer's display
    // The state right after initWindow: frame defaults, then init (which reads SCENE_FILE).
    // The window keeps its real size; the counters start again.
    void restart();

    std::vector<Point3D> displayedEyes; // the eye of every display() since the last restart
    // Runs with this many threads from now on (the viewer's --threads).
    void setThreads(int n) {
        threads = n;
        plan.threads = n;
    }

    // The frame's and the viewer's state, open to the tests.
    using TOpenGLApp::accumAntiAliasing;
    using TOpenGLApp::aspectStep;
    using TOpenGLApp::bankOnYaw;
    using TOpenGLApp::camera;
    using TOpenGLApp::cameraPath;
    using TOpenGLApp::continuous;
    using TOpenGLApp::depthBuffered;
    using TOpenGLApp::doubleBuffered;
    using TOpenGLApp::fly;
    using TOpenGLApp::fullScreen;
    using TOpenGLApp::jitterCount;
    using TOpenGLApp::jitterScale;
    using TOpenGLApp::lastMotion;
    using TOpenGLApp::pathStep;
    using TOpenGLApp::penAngle;
    using TOpenGLApp::penPosition;
    using TOpenGLApp::presentedFrame;
    using TOpenGLApp::redisplayAfterKey;
    using TOpenGLApp::redisplayRequests;
    using TOpenGLApp::rotationStep;
    using TOpenGLApp::savedGeometry;
    using TOpenGLApp::scene;
    using TOpenGLApp::slideStep;
    using TOpenGLApp::snapshotCount;
    using TOpenGLApp::textureDecal;
    using TOpenGLApp::textureLinear;
    using TOpenGLApp::title;
    using TOpenGLApp::tracedPicture;
    using TOpenGLApp::viewAngleStep;
    using TOpenGLApp::windowHeight;
    using TOpenGLApp::windowWidth;
    using TOpenGLApp::windowX;
    using TOpenGLApp::windowY;

    using SceneViewerApp::antiAliasing;
    using SceneViewerApp::antiAliasingMode;
    using SceneViewerApp::blockSize;
    using SceneViewerApp::bundleSize;
    using SceneViewerApp::coarseToFine;
    using SceneViewerApp::dragging;
    using SceneViewerApp::heldButton;
    using SceneViewerApp::intensityTarget;
    using SceneViewerApp::jitterSamples;
    using SceneViewerApp::normalizeIntensity;
    using SceneViewerApp::passIndex;
    using SceneViewerApp::pickedLines;
    using SceneViewerApp::plan;
    using SceneViewerApp::rayTracing;
    using SceneViewerApp::sceneFileName;
    using SceneViewerApp::shadowMode;
    using SceneViewerApp::shadows;
    using SceneViewerApp::showEye;
    using SceneViewerApp::showNormals;
    using SceneViewerApp::showRays;
    using SceneViewerApp::startView;
    using SceneViewerApp::threads;
    using SceneViewerApp::watchFiles;
};

// The application of this test process; its window exists and its context is current.
GlTestApp& glTestApp();

// Processes pending window-system events (a bounded number of rounds).
void processGlutEvents(int rounds = 20);

// A matrix OpenGL holds (GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX), column-major.
using GlMatrix = std::array<double, 16>;
inline GlMatrix glMatrix(GLenum which) {
    GlMatrix m;
    glGetDoublev(which, m.data());
    return m;
}
