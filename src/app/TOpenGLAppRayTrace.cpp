// The viewer's ray-trace run: the block loop painted into the window, the report, the
// recorded paths drawn over the picture.
#include <GL/gl.h>

#include <array>
#include <chrono>
#include <iostream>

#include "app/PixmapScreen.h"
#include "app/TOpenGLApp.h"
#include "trace/BlockTracer.h"
#include "trace/Timer.h"
#include "trace/TraceCanvas.h"

namespace {

// The picture at the window's lower-left corner, pixel for pixel, whatever the viewport, in
// the pixel coordinates of a run.
void drawPixelExact(const RGBApixmap& picture) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelZoom(1, 1);
    drawPixmap(picture, 0, 0);
    glPopAttrib();
}

// The window's pixel coordinates, with no model transform, while it lives; the camera's
// matrices come back after.
class PixelWindow {
public:
    PixelWindow(TOpenGLApp& app, int width, int height) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        app.setWindow(0, height, width, 0);
    }
    ~PixelWindow() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    PixelWindow(const PixelWindow&) = delete;
    PixelWindow& operator=(const PixelWindow&) = delete;
};

// The picture grows in an 8-bit canvas of the whole window, started from what the OpenGL
// drawing left. After each row of blocks the whole canvas is drawn and presented: a swap
// leaves the back buffer undefined, so drawing only the new blocks would split the picture
// between the buffers. The pixels are those the batch renderer writes.
//
// Workers deliver rows far faster than a large window can be drawn and read back: then the
// picture is shown at most every interval, and after the last row.
class WindowSink : public TraceCanvas {
public:
    WindowSink(TOpenGLApp& app, int width, int height, std::chrono::milliseconds interval)
        : TraceCanvas(width, height), app(app), interval(interval) {
        copyFromScreen(getImage(), 0, 0, getWidth(), getHeight());
        // A capture that failed leaves the canvas of the right size but black.
        if (getImage().getNumCols() != getWidth() || getImage().getNumRows() != getHeight())
            getImage() = RGBApixmap(getHeight(), getWidth());
    }

    // The whole canvas is drawn after rows while the run goes on: only the run's thread
    // paints it.
    bool fillsConcurrently() const override { return false; }

    void rowFinished(int done, int count) override {
        const auto now = std::chrono::steady_clock::now();
        if (done < count && now - shown < interval) return;
        draw();
        app.present();
        shown = now;
    }

    void imageNormalized(const std::vector<ColorRGB>& pixels) override {
        TraceCanvas::imageNormalized(pixels);
        draw();
        app.present();
    }

    void draw() const { drawPixelExact(getImage()); }

private:
    TOpenGLApp& app;
    std::chrono::milliseconds interval;
    std::chrono::steady_clock::time_point shown{};
};

// How often a run with workers shows its rows.
constexpr std::chrono::milliseconds WORKERS_PAINT_INTERVAL(100);

} // namespace

void TOpenGLApp::rayTraceScene(const TraceOptions& requested, const ParallelPlan* plan) {
    Timer timer;
    timer.startTiming();
    if (!traceIntoWindow(requested, plan)) return;
    timer.stopTiming();
    std::cout << renderReport(timer.elapsedSeconds(), tracedRays) << std::endl;
    if (requested.recordNormals || requested.recordRays) drawPaths(tracedPaths);
}

bool TOpenGLApp::traceIntoWindow(const TraceOptions& requested, const ParallelPlan* plan) {
    if (accumAntiAliasing) {
        std::cout << "TOpenGLApp::rayTraceScene() -> OpenGL's own anti-aliasing must be disabled."
                  << std::endl;
        return false;
    }
    TraceOptions options = requested;
    if (options.bundleSize < 1) options.bundleSize = 1;

    const PixelWindow window(*this, windowWidth, windowHeight);
    glDisable(GL_DEPTH_TEST);
    for (unsigned i = 0; i < 8; ++i) resetAttenuation(GL_LIGHT0 + i);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);

    {
        WindowSink sink(*this, windowWidth, windowHeight,
                        plan ? WORKERS_PAINT_INTERVAL : std::chrono::milliseconds(0));
        BlockTracer tracer(scene, camera, sampleRays);
        tracer.run(windowWidth, windowHeight, options, sink, plan);
        tracedRays = tracer.getRayCount();
        tracedPaths = tracer.getPathSegments();
        // The back buffer holds the whole picture when the frame is presented.
        sink.draw();
        tracedPicture = std::move(sink.getImage());
    }
    if (depthBuffered) glEnable(GL_DEPTH_TEST);
    return true;
}

void TOpenGLApp::drawPaths(const std::vector<PathSegment>& paths) {
    for (const PathSegment& s : paths) {
        setColourAndEmission(s.colour);
        drawLine3D(s.from, s.to);
    }
}

void TOpenGLApp::drawPicture(const RGBApixmap& picture) {
    const PixelWindow window(*this, windowWidth, windowHeight);
    drawPixelExact(picture);
}
