// Printing a picked pixel's ray tree for the batch renderer.
#include "render/PickRender.h"

#include <iostream>

#include "render/RenderSettings.h"
#include "trace/PixelPick.h"

int printPick(const Scene& scene, const Camera& camera, const RenderSettings& settings,
              std::uint32_t seed) {
    const PixelPick pick = pickPixel(scene, camera, settings.width, settings.height, settings.trace,
                                     seed, settings.pickX, settings.pickY);
    std::cout << pick.text << std::flush;
    return 0;
}
