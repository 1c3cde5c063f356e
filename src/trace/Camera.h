// The camera's frame and projection values, shared by the OpenGL view and the ray tracer.
// No OpenGL here: TOpenGLApp loads these values into OpenGL, the batch renderer only traces.
#pragma once

#include "math/Point3D.h"
#include "math/Rect2D.h"
#include "math/Vector3D.h"

class Scene;

class Camera {
public:
    Point3D eye;
    Point3D look;     // as last given to setCamera
    Vector3D up;      // as last given to setCamera
    Vector3D u, v, n; // right, up, backwards: the camera looks along -n
    double viewAngle = 0;
    double aspectRatio = 0;
    double nearDist = 0, farDist = 0;
    Rect2D shapeWindow; // half the near-plane window of the perspective

    void setCamera(const Point3D& e, const Point3D& l, const Vector3D& upVector);
    void slide(double du, double dv, double dn);
    void roll(double angle);
    void pitch(double angle);
    void yaw(double angle);
    // An angle below 0.1 becomes 0.1, one of 180 or more becomes 179.
    void setShape(double angle, double aspect, double nearD, double farD);
    void setFrustumValues(double l, double t, double r, double b, double nearD, double farD);
    void setObliqueValues(double l, double t, double r, double b, double nearD, double farD);

    // The model-view matrix of the frame, column-major.
    void modelViewMatrix(double m[16]) const;
};

// The camera every view starts from, before a scene file sets its own: the eye at (0, 2, 3)
// looking at the origin, y up, 45 degrees, near 0.1, far 1000, the given aspect. Anything
// with the camera operations (the viewer's frame, which also loads OpenGL's matrices, or a
// Camera) can be set so.
template <class CameraLike> void setStartCamera(CameraLike& camera, double aspect) {
    camera.setCamera(Point3D(0, 2, 3), Point3D(0, 0, 0), Vector3D(0, 1, 0));
    camera.setShape(45, aspect, 0.1, 1000);
}
// The start camera of a window of the given size.
Camera startCamera(int width, int height);

// Takes over what a scene file set, in this order, each step on the result of the previous:
// eye point, view point, view angle (keeping aspect, near and far), up direction.
void applySceneCamera(Camera& camera, const Scene& scene);
