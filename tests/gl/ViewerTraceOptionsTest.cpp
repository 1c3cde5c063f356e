// The viewer's display hands its options to the ray tracer: each state of the option keys gives
// the run of the options it stands for, rays, switches and pixels alike.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "gl/GlTestApp.h"
#include "math/Random.h"
#include "objects/Sphere.h"
#include "support/TestSupport.h"
#include "trace/BlockTracer.h"
#include "trace/TraceCanvas.h"

namespace {

std::vector<RGBA> backBuffer(int width, int height) {
    std::vector<RGBA> p(std::size_t(width) * std::size_t(height));
    glReadBuffer(GL_BACK);
    // Rows follow one another without gaps, as they do in the vector. RGBA has to be four bytes
    // wide, since GL writes width x height x 4 bytes straight into it. The first row is the bottom
    // one.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// A bright glossy sphere in front of the camera and a light: shadows, bundles, jitter and
// rescaling all change the rays or the pixels.
void buildScene(Scene& scene) {
    // Both the viewer's scene and the reference scene are filled by this function, so that a
    // difference in the result can only come from the run. A transformation and its inverse are
    // set by hand and must be kept in step, and makeExtent comes after both.
    auto ball = std::make_unique<Sphere>();
    ball->material.diffuse = ColorRGB(0.9, 0.6, 0.3);
    ball->material.reflectivity = 0.5;
    ball->material.glossStrength = 0.4;
    ball->transformation = translationMatrix(Vector3D(0, 0.3, 0));
    ball->inverseTransformation = translationMatrix(Vector3D(0, -0.3, 0));
    ball->makeExtent();
    scene.addObject(std::move(ball));
    auto floor = std::make_unique<Sphere>();
    floor->transformation = translationMatrix(Vector3D(0, -101, 0));
    floor->transformation.postMultiply(scalingMatrix(100, 100, 100));
    floor->inverseTransformation = scalingMatrix(0.01, 0.01, 0.01);
    // The inverse undoes the steps in the opposite order. The transformation takes y = 1 to 100 -
    // 101 = -1, and the inverse takes it back: (-1 + 101) x 0.01 = 1.
    floor->inverseTransformation.postMultiply(translationMatrix(Vector3D(0, 101, 0)));
    floor->makeExtent();
    scene.addObject(std::move(floor));
    Light light;
    light.position = Point3D(1, 4, 2);
    light.colour = ColorRGB(2, 2, 2);
    scene.addLight(light);
}

// One row of the table: keys sets the application's fields directly instead of pressing keys,
// starting from the state restart leaves.
struct OptionCase {
    const char* name;
    std::function<void(GlTestApp&)> keys; // the state the option keys left
    TraceOptions expected;                // what the run must be given
};

// Starts from the options a restarted application must hand over, which the "defaults" case checks
// unchanged, and applies one case's differences. The switches not assigned here keep the values
// TraceOptions gives them.
TraceOptions with(std::function<void(TraceOptions&)> change) {
    TraceOptions o;
    o.blockSize = 8;
    o.bundleSize = 10;
    o.shadowMode = 1;
    o.lightSize = 0.05;
    o.antiAliasingMode = 0;
    o.jitterFraction = 0.1;
    o.intensityTarget = 1.1;
    o.normalProbability = 0.001;
    o.rayProbability = 0.001;
    change(o);
    return o;
}

// The floating-point fields are compared exactly, because they are handed on and not recomputed.
// An option added to TraceOptions has to be added here as well, or a difference in it goes
// unnoticed.
bool sameOptions(const TraceOptions& a, const TraceOptions& b) {
    return a.blockSize == b.blockSize && a.bundleSize == b.bundleSize &&
           a.shadowMode == b.shadowMode && a.lightSize == b.lightSize &&
           a.antiAliasingMode == b.antiAliasingMode && a.jitterSamples == b.jitterSamples &&
           a.jitterFraction == b.jitterFraction && a.normalizeIntensity == b.normalizeIntensity &&
           a.intensityTarget == b.intensityTarget && a.recordNormals == b.recordNormals &&
           a.normalProbability == b.normalProbability && a.recordRays == b.recordRays &&
           a.rayProbability == b.rayProbability;
}

} // namespace

TEST(ViewerTraceOptions, DisplayPassesWhatTheKeysChose) {
    const OptionCase cases[] = {
        {"defaults", [](GlTestApp&) {}, with([](TraceOptions&) {})},
        {"shadows off whatever the mode",
         [](GlTestApp& a) {
             // The mode and the switch are separate: mode 2 stays remembered while shadows is
             // false, yet the tracer must be given mode 0.
             a.shadowMode = 2;
             a.shadows = false;
         },
         with([](TraceOptions& o) { o.shadowMode = 0; })},
        {"shadows on again with the remembered mode", [](GlTestApp& a) { a.shadowMode = 2; },
         with([](TraceOptions& o) { o.shadowMode = 2; })},
        {"anti-aliasing off after B, its bundle size anyway",
         [](GlTestApp& a) {
             // Setting the mode without the antiAliasing switch must leave the tracer's mode at 0.
             // The bundle size of 30 still has to arrive, because shadow mode 2 is on.
             a.antiAliasingMode = 2;
             a.bundleSize = 30;
             a.shadowMode = 2;
         },
         with([](TraceOptions& o) {
             o.bundleSize = 30;
             o.shadowMode = 2;
         })},
        {"five jittered rays",
         [](GlTestApp& a) {
             // No mode is set here, so the expected 1 is the mode remembered after a restart.
             a.antiAliasing = true;
             a.jitterSamples = true;
         },
         with([](TraceOptions& o) {
             o.antiAliasingMode = 1;
             o.jitterSamples = true;
         })},
        {"nine rays, larger blocks",
         [](GlTestApp& a) {
             a.antiAliasing = true;
             a.antiAliasingMode = 2;
             a.blockSize = 16;
         },
         with([](TraceOptions& o) {
             o.antiAliasingMode = 2;
             o.blockSize = 16;
         })},
        {"rescaled",
         [](GlTestApp& a) {
             a.normalizeIntensity = true;
             a.intensityTarget = 0.7;
         },
         with([](TraceOptions& o) {
             o.normalizeIntensity = true;
             o.intensityTarget = 0.7;
         })},
    };
    GlTestApp& app = glTestApp();
    for (const OptionCase& c : cases) {
        // The application is shared by the cases, so without the restart a case would inherit the
        // switches of the one before.
        app.restart();
        buildScene(app.scene);
        c.keys(app);
        app.rayTracing = true;
        // Seeded after the scene is built and right before the trace, and in the same way before
        // the reference run. Both then draw the same random sequence, without which jitter and ray
        // bundles would differ and no exact comparison could hold.
        seedRandom(21);
        const std::string report = testsupport::captureStdout([&] { app.display(); });
        ASSERT_NE(report.find("#rays shot : "), std::string::npos) << c.name;
        const std::uint64_t rays = app.getRayCount();
        // Read straight after display, while its picture is still in the back buffer.
        const std::vector<RGBA> shown = backBuffer(320, 240);
        EXPECT_TRUE(sameOptions(app.traceOptions(), c.expected)) << c.name;

        Scene reference;
        buildScene(reference);
        // Working storage for the nine-ray mode. It is handed to the tracer from outside, so it is
        // declared first and outlives it.
        std::array<Ray, 9> sampleRays;
        TraceCanvas canvas(320, 240);
        seedRandom(21);
        BlockTracer tracer(reference, app.getCamera(), sampleRays);
        tracer.run(320, 240, c.expected, canvas);

        EXPECT_EQ(rays, tracer.getRayCount()) << c.name;
        const RGBA* expected = canvas.getImage().getPixels();
        // Counting gives one number per case instead of up to 76800 failure messages. Alpha is
        // left out of the comparison, and both pictures are walked in the same row order.
        int differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            differing += !(shown[i].r == expected[i].r && shown[i].g == expected[i].g &&
                           shown[i].b == expected[i].b);
        EXPECT_EQ(differing, 0) << c.name;
    }
}

TEST(ViewerTraceOptions, RecordingKeysRecordAndDrawTheirPaths) {
    struct Case {
        bool normals, rays;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    GlTestApp& app = glTestApp();
    for (const Case& c : cases) {
        app.restart();
        buildScene(app.scene);
        app.showNormals = c.normals;
        app.showRays = c.rays;
        app.rayTracing = true;
        testsupport::captureStdout([&] { app.display(); });
        // The recorded paths are drawn now: Mesa's compiler must not be left work for the
        // program's exit, when its own statics may be gone.
        glFinish();
        const TraceOptions o = app.traceOptions();
        EXPECT_EQ(o.recordNormals, c.normals);
        EXPECT_EQ(o.recordRays, c.rays);
        // The probabilities are handed over even when recording is off; only the two switches
        // above decide whether they matter.
        EXPECT_EQ(o.normalProbability, 0.001);
        EXPECT_EQ(o.rayProbability, 0.001);
        // Nothing is recorded unless asked for; 0.001 of 1064 blocks may record nothing.
        if (!c.normals && !c.rays) {
            EXPECT_TRUE(app.getTracedPaths().empty());
        }
    }
}
