// What a ray-trace run is asked to do: the one set of options from the viewer's keys and
// the batch renderer's command line down to the block loop.
#pragma once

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
};
