// A small scene whose pictures draw many random numbers (jittered rays, soft shadows, glossy
// reflection, motion blur): traces that must match block for block show it at once.
#pragma once

#include <memory>

#include "objects/Sphere.h"
#include "scene/Scene.h"
#include "trace/TraceOptions.h"

namespace tracetest {

inline void buildRandomScene(Scene& scene) {
    Material shiny;
    shiny.reflectivity = 0.5;
    shiny.glossStrength = 0.3;
    for (int i = -1; i <= 1; ++i) {
        auto ball = std::make_unique<Sphere>();
        ball->material = shiny;
        ball->transformation = translationMatrix(Vector3D(i * 1.2, 0, 0));
        ball->inverseTransformation = translationMatrix(Vector3D(-i * 1.2, 0, 0));
        if (i == 1) {
            ball->material.motionBlurEnabled = true;
            ball->mbTranslate = Vector3D(0, 0.8, 0);
        }
        scene.addObject(std::move(ball));
    }
    Light light;
    light.position = Point3D(2, 5, 3);
    light.colour = WHITE;
    scene.addLight(light);
    scene.motionBlur = true;
    scene.motionBlurSamples = 3;
    scene.prepareSearch();
}

inline TraceOptions randomOptions(int blockSize) {
    TraceOptions o;
    o.blockSize = blockSize;
    o.antiAliasingMode = 1;
    o.jitterSamples = true;
    o.shadowMode = 2;
    o.bundleSize = 4;
    return o;
}

} // namespace tracetest
