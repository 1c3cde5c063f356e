// The camera written as the scene statements that give it back: what the viewer's q prints.
#pragma once

#include <string>

#include "math/Point3D.h"
#include "math/Vector3D.h"

class Camera;

struct CameraStatements {
    Point3D eye, viewPoint;
    Vector3D up;
    double viewAngle = 45;
    // EYEPOINT, VIEWPOINT, UPDIRECTION and VIEWANGLE with a comment on the window and block,
    // and on what the statements cannot carry.
    std::string text;
};

// Statements whose numbers read back exactly: a scene file holding them gives the camera
// Camera::setCamera (eye, viewPoint, up) and setShape (viewAngle) make, which is this camera
// itself unless rolls, pitches and yaws have left its axes a rounding away from such a frame.
// The view point is the look point while the camera looks at it, otherwise the point straight
// ahead as far as the look point lies ahead; the up direction is the one given while the axes are
// those it gives, otherwise the camera's own up axis.
CameraStatements cameraAsStatements(const Camera& camera, int windowWidth, int windowHeight,
                                    int blockSize);

// The shortest text of a double that reads back as the same double.
std::string exactNumber(double value);
