// Tracing a picked pixel's block with a ray-tree recorder.
#include "trace/PixelPick.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "math/Random.h"
#include "scene/RayTree.h"
#include "scene/Scene.h"
#include "scene/TraceContext.h"
#include "trace/Camera.h"

// Traces the block of one pixel again with a ray tree attached to the context, then turns that
// tree into text and line segments. A pixel outside the window or in the black frame returns
// early, with traced still false and only a text that says why. The tree must be attached before
// the block is traced, as the text, the segments and the ray count are read afterwards.
PixelPick pickPixel(const Scene& scene, const Camera& camera, int width, int height,
                    const TraceOptions& options, std::uint32_t seed, int x, int y) {
    PixelPick pick;
    std::ostringstream pixel;
    pixel << "(" << x << ", " << y << ")";
    if (x < 0 || y < 0 || x >= width || y >= height) {
        std::ostringstream t;
        t << "Pixel " << pixel.str() << " lies outside the window of " << width << " x " << height
          << " pixels.\n";
        pick.text = t.str();
        return pick;
    }
    const int blockSize = std::max(1, options.blockSize);
    // The pixel's rows count from the top, the blocks' from the bottom: in a window 600 high, y =
    // 0 becomes row 599.
    if (!BlockTracer::blockOfPixel(width, height, blockSize, options.layout, x, height - 1 - y,
                                   pick.place)) {
        pick.text = "Pixel " + pixel.str() + " lies in the black frame: no ray is traced there.\n";
        return pick;
    }

    std::array<Ray, 9> sampleRays;
    BlockTracer tracer(scene, camera, sampleRays);
    TraceContext ctx(scene);
    tracer.prepareContext(ctx, options);
    RayTree tree(scene);
    ctx.rayTree = &tree;
    // Saved and put back around the trace, so that the seeded block does not disturb the caller's
    // own sequence.
    const RandomState own = getRandomState();
    pick.colour = tracer.traceSeededBlock(ctx, width, height, options, pick.place, seed);
    setRandomState(own);
    pick.traced = true;

    // The block's corners as the pixel is given: from the top-left corner, inside the window.
    const int left = pick.place.x;
    // A partial block may reach past the window. With height 600, a block 8 high at y = 596 gives
    // bottom 3 and top -4, cut to 0.
    const int right = std::min(width - 1, pick.place.x + pick.place.width - 1);
    const int bottom = height - 1 - pick.place.y;
    const int top = std::max(0, height - pick.place.y - pick.place.height);
    std::ostringstream header;
    header << "Ray tree of pixel " << pixel.str() << ": block of " << pick.place.width << " x "
           << pick.place.height << " pixels from (" << left << ", " << top << ") to (" << right
           << ", " << bottom << "), seed " << seed << ", " << ctx.rayCount << " rays, colour "
           << colourText(pick.colour) << "\n";
    pick.text = header.str() + formatRayTree(tree);
    pick.lines = rayTreeSegments(tree);
    return pick;
}
