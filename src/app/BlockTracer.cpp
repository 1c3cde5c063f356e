// The block loop of a ray-trace run, shared by the viewer and the batch renderer.
#include "app/BlockTracer.h"

#include <cmath>

#include "app/Camera.h"
#include "app/Timer.h"
#include "math/Random.h"
#include "scene/Scene.h"

// Traces a picture in square blocks, giving each block one colour. run applies the options to the
// scene, blackens the borders, then goes from the highest row of blocks to the lowest, with
// traceBlock finding each colour. The colour goes to the sink at once and also into pixels, which
// the closing normalization needs, as its scale is known only when the last block is done.
BlockTracer::BlockTracer(Scene& sc, const Camera& cam, std::array<Ray, 9>& rays)
    : scene(sc), camera(cam), sampleRays(rays),
      halfWidth(cam.shapeWindow.right - cam.shapeWindow.left),
      halfHeight(cam.shapeWindow.top - cam.shapeWindow.bottom) {}

std::string renderReport(long seconds, std::uint64_t rays) {
    return "Render-time (" + formatHMS(seconds) + "), #rays shot : " + std::to_string(rays);
}

// Counts the rows that the loop in run visits, so the two must change together. With a height of
// 100 and blocks of 10 the first row is at 79 and the last at 9: (79 + 9) / 10 = 8 rows. A window
// too low for any row gives 0.
int BlockTracer::blockRowCount(int windowHeight, int blockSize) {
    if (blockSize < 1) blockSize = 1;
    const int first = windowHeight - 2 * blockSize - 1;
    return first > 0 ? (first + blockSize - 1) / blockSize : 0;
}

// Mode 1 averages five rays, through the corners and the centre; mode 2 averages nine, adding the
// edge midpoints; any other mode shoots one ray through the centre and ignores jitter.
ColorRGB BlockTracer::traceBlock(int mode, bool jitter, int y, int x, int bundleSize, int blockSize,
                                 double dx, double dy, double fraction) {
    const Camera& cam = camera;
    const double b = blockSize / 2.0;
    // The block's centre on the view plane, where x = 0 lies at -halfWidth and b * dx is half a
    // block.
    const double cx = -halfWidth + x * dx + b * dx;
    const double cy = -halfHeight + y * dy + b * dy;
    ColorRGB colour = BLACK;
    if (mode == 1 || mode == 2) {
        const int stride = mode == 1 ? 2 : 1;
        const double share = mode == 1 ? 5.0 : 9.0;
        for (int i = 0; i <= 8; i += stride) {
            Ray& ray = sampleRays[std::size_t(i)];
            // The nine rays are reused from block to block, so each is reset before its fields are
            // filled in.
            ray.reset();
            ray.start = cam.eye;
            ray.row = y;
            ray.col = x;
            ray.numSamples = bundleSize;
            ray.recurseLevel = 1;
            double px = cx, py = cy;
            // The index walks a 3 x 3 grid, with i % 3 as the column and i / 3 as the row: i = 5
            // moves half a block right and stays in the middle row.
            if (i % 3 == 0)
                px -= b * dx;
            else if (i % 3 == 2)
                px += b * dx;
            if (i <= 2)
                py -= b * dy;
            else if (i >= 6)
                py += b * dy;
            if (jitter) {
                // The offset is centred on the sample point. With blockSize 4, dx 0.01 and
                // fraction 0.5, jx is 0.02, so r1 from 0 to 1 shifts px by -0.01 to 0.01.
                const double jx = blockSize * dx * fraction, jy = blockSize * dy * fraction;
                const double r1 = randomUnit();
                px = px - jx / 2 + r1 * jx;
                const double r2 = randomUnit();
                py = py - jy / 2 + r2 * jy;
            }
            // The camera looks along -n, so the view plane lies nearDist in that direction.
            ray.dir = cam.n * -cam.nearDist + cam.u * px + cam.v * py;
            ray.dir.normalize();
            const ColorRGB c = scene.shade(ray);
            colour += c / share;
        }
        return colour;
    }
    Ray ray(cam.eye);
    ray.row = y;
    ray.col = x;
    ray.numSamples = bundleSize;
    ray.recurseLevel = 1;
    ray.dir = cam.n * -cam.nearDist + cam.u * cx + cam.v * cy;
    ray.dir.normalize();
    return scene.shade(ray);
}

void BlockTracer::run(int windowWidth, int windowHeight, const TraceOptions& options,
                      TraceSink& sink) {
    Scene& sc = scene;
    const int bundleSize = options.bundleSize < 1 ? 1 : options.bundleSize;
    // A block of no pixels would never advance the loop.
    const int blockSize = options.blockSize < 1 ? 1 : options.blockSize;

    // Any other value leaves the scene's shadow settings as they are.
    switch (options.shadowMode) {
    case 0:
        sc.disableShadows();
        break;
    case 1:
        sc.enableShadows();
        sc.disableAreaLight();
        sc.setLightSize(options.lightSize);
        break;
    case 2:
        sc.enableShadows();
        sc.enableAreaLight();
        sc.setLightSize(options.lightSize);
        break;
    default:
        break;
    }
    // Drops the segments of an earlier run before this one can record its own.
    sc.getPathSegments().clear();
    if (options.recordNormals)
        sc.enableNormalRecording(options.normalProbability);
    else
        sc.disableNormalRecording();
    if (options.recordRays)
        sc.enableRayRecording(options.rayProbability);
    else
        sc.disableRayRecording();
    sc.eyePoint = camera.eye;
    sc.resetRayCount();

    // A negative size would turn into a huge std::size_t in the assign below.
    const int width = windowWidth > 0 ? windowWidth : 0;
    const int height = windowHeight > 0 ? windowHeight : 0;
    pixels.assign(std::size_t(width) * std::size_t(height), BLACK);
    const double dx = 2 * halfWidth / windowWidth;
    const double dy = 2 * halfHeight / windowHeight;

    // The blocks traced below leave out a margin on each side, so the borders are painted black
    // here.
    for (int x = 0; x < windowWidth; ++x) {
        sink.fillRect(x, windowHeight - blockSize - 1, x + 1, windowHeight, BLACK);
        sink.fillRect(x, 0, x + 1, blockSize, BLACK);
    }
    for (int y = 0; y < windowHeight; ++y) {
        sink.fillRect(0, y, blockSize, y + 1, BLACK);
        sink.fillRect(windowWidth - blockSize - 1, y, windowWidth, y + 1, BLACK);
    }

    const bool blur = sc.isMotionBlurOn();
    const int samples = blur ? (sc.getMotionBlurSamples() < 1 ? 1 : sc.getMotionBlurSamples()) : 0;
    double s = 0, step = 0;
    if (blur) {
        const double T = sc.getShutterTime();
        // The samples spread evenly from -T/2 to T/2: with T = 1 and five samples they fall at
        // -0.5, -0.25, 0, 0.25 and 0.5.
        s = -T / 2;
        // A single sample has no spacing, and dividing by samples - 1 would divide by zero.
        step = samples > 1 ? T / (samples - 1) : 0;
    }

    const int rowCount = blockRowCount(windowHeight, blockSize);
    int rowsDone = 0;
    const std::size_t pixelCount = pixels.size();
    for (int y = windowHeight - 2 * blockSize - 1; y > 0; y -= blockSize) {
        for (int x = blockSize; x < windowWidth - blockSize; x += blockSize) {
            ColorRGB colour;
            if (blur) {
                colour = BLACK;
                for (int k = 0; k < samples; ++k) {
                    const double r = randomUnit();
                    // Shifts the time by at most half the shutter time multiplied by
                    // jitterFraction, either way; this happens even when jitterSamples is off.
                    const double t = s + k * step + (2 * r - 1) * s * options.jitterFraction;
                    sc.setMotionBlurTime(t);
                    const ColorRGB c =
                        traceBlock(options.antiAliasingMode, options.jitterSamples, y, x,
                                   bundleSize, blockSize, dx, dy, options.jitterFraction);
                    colour += c / double(samples);
                    // Undoes the set time before the next sample sets another.
                    sc.restoreMotionBlur();
                }
            } else {
                colour = traceBlock(options.antiAliasingMode, options.jitterSamples, y, x,
                                    bundleSize, blockSize, dx, dy, options.jitterFraction);
            }
            sink.fillRect(x, y, x + blockSize, y + blockSize, colour);
            for (int j = 0; j < blockSize; ++j)
                for (int i = 0; i < blockSize; ++i) {
                    // Rows are stored by rising y. As x stays below windowWidth - blockSize, x + i
                    // never runs into the next row.
                    const std::size_t index =
                        std::size_t(y + j) * std::size_t(width) + std::size_t(x + i);
                    if (index < pixelCount) pixels[index] = colour;
                }
        }
        sink.rowFinished(++rowsDone, rowCount);
    }

    // The sink hears of the normalization only when pixels really changed.
    if (options.normalizeIntensity && normalizeIntensity(pixels, options.intensityTarget))
        sink.imageNormalized(pixels);
}

// Scales the picture so that its largest component becomes target, and returns whether it did.
bool normalizeIntensity(std::vector<ColorRGB>& pixels, double target) {
    // The largest component decides, whichever pixel holds it; infinities and NaNs would
    // turn the whole picture black or undefined, so they take no part.
    double largest = 0;
    // Lets the first finite component be taken whatever its value, and tells a picture without any
    // from one whose largest is 0.
    bool found = false;
    for (const ColorRGB& p : pixels)
        for (double c : {p.r, p.g, p.b})
            if (std::isfinite(c) && (!found || c > largest)) {
                largest = c;
                found = true;
            }
    // A picture already within 1 keeps its values; it is never brightened up to the target.
    if (!found || !(largest > 1)) return false;
    // With a largest component of 4 and a target of 0.8, k is 5, and 4 / 5 gives 0.8.
    const double k = largest / target;
    for (ColorRGB& p : pixels) p /= k;
    return true;
}
