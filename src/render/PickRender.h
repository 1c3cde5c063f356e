// sdlrender --pick: the ray tree of one pixel on standard output, as the viewer's click prints it.
#pragma once

#include <cstdint>

class Camera;
class Scene;
struct RenderSettings;

// Prints the tree of the settings' pixel, its block traced as a run with workers and this
// seed traces it; returns the exit status.
int printPick(const Scene& scene, const Camera& camera, const RenderSettings& settings,
              std::uint32_t seed);
