// The scene-wide tolerance of the mesh triangle test, set by the scene statement "MESHEPSILON".
#pragma once

// One value for the whole program, like the scene language sets it; the mesh code reads it
// without depending on the scene.
inline double meshEpsilon = 0.000001;
