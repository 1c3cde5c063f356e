// What a ray-trace run is asked to do: the one set of options from the viewer's keys and
// the batch renderer's command line down to the block loop.
#pragma once

// Where the blocks lie in the picture.
enum class FrameLayout {
    // The viewer's: columns from blockSize on while they start before width - blockSize, rows
    // from 2 * blockSize + 1 below the top down while they start above 0, and a black frame
    // around them.
    Viewer,
    // Every pixel: blocks from the lower-left corner, partial blocks at the right and top
    // edges, with the same camera and pixel centres.
    Full,
};

// Window pixels x0 <= x < x1, y0 <= y < y1, origin at the lower-left corner.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PixelRect&) const = default;
};

struct TraceOptions {
    int blockSize = 8;
    int bundleSize = 10;
    int shadowMode = 1; // 0 none, 1 simple feelers, 2 area-light bundles
    double lightSize = 0.05;
    int antiAliasingMode = 0; // 0 one ray per block, 1 five, 2 nine
    bool jitterSamples = false;
    double jitterFraction = 0.1;
    bool normalizeIntensity = false;
    double intensityTarget = 1.1;
    bool recordNormals = false;
    double normalProbability = 0.001;
    bool recordRays = false;
    double rayProbability = 0.001;
    FrameLayout layout = FrameLayout::Viewer;
    // Keep every pixel's colour for the caller (getPixels): floating-point output, tiles.
    // Rescaling keeps them in any case.
    bool keepColours = true;
    // Only the blocks that meet the region are traced and only its pixels painted; the rest
    // of the picture is black. Blocks keep their numbers (and so their random sequences in a
    // parallel run), so the region shows exactly what the whole picture shows there.
    bool useRegion = false;
    PixelRect region;
};
