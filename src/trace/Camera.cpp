// Camera frame arithmetic: look-at axes, slides and the three rotations, projection values.
#include "trace/Camera.h"

#include <cmath>

#include "math/ScalarFunctions.h"
#include "scene/Scene.h"

void Camera::setCamera(const Point3D& e, const Point3D& l, const Vector3D& upVector) {
    eye = e;
    look = l;
    up = upVector;
    // n runs from the look point back to the eye. The cross products are taken before scaling, as
    // only their directions count; up must not be parallel to n, or u and v come out as zero
    // vectors.
    n = eye - look;
    u = up.cross(n);
    v = n.cross(u);
    n.normalize();
    u.normalize();
    v.normalize();
}

// look stays behind, so a later setCamera given camera.look turns the view back to the old point.
void Camera::slide(double du, double dv, double dn) {
    eye = eye + u * du + v * dv + n * dn;
}

namespace {
// a and b are two of u, v, n, changed in place.
void rotateAxes(Vector3D& a, Vector3D& b, double angle) {
    const double c = std::cos(degToRad(angle)), s = std::sin(degToRad(angle));
    // t keeps the new a until b has been computed from the old one; at 90 degrees a becomes b and
    // b becomes -a.
    const Vector3D t = a * c + b * s;
    b = a * -s + b * c;
    a = t;
}
} // namespace

void Camera::roll(double angle) {
    rotateAxes(u, v, -angle);
}
// A positive angle turns n towards v, so the view along -n dips.
void Camera::pitch(double angle) {
    rotateAxes(n, v, angle);
}
void Camera::yaw(double angle) {
    rotateAxes(u, n, angle);
}

void Camera::setShape(double angle, double aspect, double nearD, double farD) {
    if (angle < 0.1)
        angle = 0.1;
    else if (angle >= 180)
        angle = 179;
    viewAngle = angle;
    aspectRatio = aspect;
    nearDist = nearD;
    farDist = farD;
    // H is half the full window height and is halved again below: 45 degrees at near 0.1 gives H
    // of about 0.0414 and a top edge of 0.0207.
    const double H = nearD * std::tan(degToRad(angle / 2));
    const double W = H * aspect;
    shapeWindow.set(-W / 2, H / 2, W / 2, -H / 2);
}

void Camera::setFrustumValues(double l, double t, double r, double b, double nearD, double farD) {
    shapeWindow.set(l, t, r, b);
    nearDist = nearD;
    farDist = farD;
    viewAngle = 2 * radToDeg(fullAngle(t, nearD));
    aspectRatio = (r - l) / (t - b);
}

// viewAngle and aspectRatio keep their earlier values.
void Camera::setObliqueValues(double l, double t, double r, double b, double nearD, double farD) {
    shapeWindow.set(l, t, r, b);
    nearDist = nearD;
    farDist = farD;
}

void Camera::modelViewMatrix(double m[16]) const {
    const Vector3D e(eye);
    // The last column moves the eye to the origin; for the start camera m[14] is -sqrt(13), about
    // -3.606.
    m[0] = u.x, m[4] = u.y, m[8] = u.z, m[12] = -e.dot(u);
    m[1] = v.x, m[5] = v.y, m[9] = v.z, m[13] = -e.dot(v);
    m[2] = n.x, m[6] = n.y, m[10] = n.z, m[14] = -e.dot(n);
    m[3] = m[7] = m[11] = 0;
    m[15] = 1;
}

Camera startCamera(int width, int height) {
    Camera c;
    setStartCamera(c, double(width) / double(height));
    return c;
}

void applySceneCamera(Camera& camera, const Scene& scene) {
    // Each setCamera rebuilds the axes, discarding any earlier roll, pitch or yaw.
    if (scene.eyePointSet) camera.setCamera(scene.eyePoint, camera.look, camera.up);
    if (scene.viewPointSet) camera.setCamera(camera.eye, scene.viewPoint, camera.up);
    if (scene.viewAngleSet)
        camera.setShape(scene.viewAngle, camera.aspectRatio, camera.nearDist, camera.farDist);
    if (scene.upDirectionSet) camera.setCamera(camera.eye, camera.look, scene.upDirection);
}
