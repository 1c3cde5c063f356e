// The scene shown with OpenGL.
#pragma once

#include "objects/ObjectPainter.h"
#include "scene/Scene.h"

// The light model, every light (as many as OpenGL has) and the fog when it is set.
void applyLightsAndFog(const Scene& scene);
// Clears to the background (and the depth buffer when asked) and draws every object, with its
// extent as a white wire frame when the scene shows extents.
void drawObjects(const Scene& scene, bool clearDepth, ObjectPainter& painter);
