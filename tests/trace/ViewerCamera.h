// The camera the viewer starts with, for driver tests without a window.
#pragma once

#include "trace/Camera.h"

// Eye (0, 2, 3) looking at the origin, 45 degrees, the window's aspect.
inline Camera viewerCamera(int width = 320, int height = 240) {
    Camera c;
    c.setCamera(Point3D(0, 2, 3), Point3D(0, 0, 0), Vector3D(0, 1, 0));
    c.setShape(45, double(width) / height, 0.1, 1000);
    return c;
}
