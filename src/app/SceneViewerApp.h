// The SDL viewer: draws one scene file with OpenGL and ray-traces it on request.
#pragma once

#include <string>

#include "app/TOpenGLApp.h"

class SceneViewerApp : public TOpenGLApp {
public:
    explicit SceneViewerApp(const std::string& sceneFileName);
    ~SceneViewerApp() override;

    void init() override;
    void display() override;
    void keyboard(unsigned char key, int x, int y) override;
    // The run the option keys stand for.
    TraceOptions traceOptions() const;

protected:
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
};
