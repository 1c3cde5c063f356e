// The frame's camera in OpenGL: model-view and projection matrices, steps, modes, path, 2-D window.
#include <GL/gl.h>
#include <GL/glu.h>

#include "app/TOpenGLApp.h"

// Changes go to the camera object first, and the OpenGL matrix they affect is then loaded anew, so
// that the two agree. Moves and turns reload the model-view matrix; shape changes reload the
// projection. Modes and step sizes are plain state, of which pathStep is used here to advance
// along a camera path. The 2-D window takes the place of the camera's projection, so
// loadPerspective or a matrix pop has to bring that back before 3-D drawing.
void TOpenGLApp::setCamera(const Point3D& eye, const Point3D& look, const Vector3D& up) {
    camera.setCamera(eye, look, up);
    setModelViewMatrix();
}

void TOpenGLApp::setModelViewMatrix() {
    double m[16];
    camera.modelViewMatrix(m);
    glMatrixMode(GL_MODELVIEW);
    // Loading replaces the top of the stack, so model transforms made earlier are lost and must be
    // applied after this call.
    glLoadMatrixd(m);
}

void TOpenGLApp::slide(double du, double dv, double dn) {
    camera.slide(du, dv, dn);
    setModelViewMatrix();
}

void TOpenGLApp::roll(double angle) {
    camera.roll(angle);
    setModelViewMatrix();
}

void TOpenGLApp::pitch(double angle) {
    camera.pitch(angle);
    setModelViewMatrix();
}

void TOpenGLApp::yaw(double angle) {
    camera.yaw(angle);
    setModelViewMatrix();
}

void TOpenGLApp::loadPerspective() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(camera.viewAngle, camera.aspectRatio, camera.nearDist, camera.farDist);
    glMatrixMode(GL_MODELVIEW);
}

void TOpenGLApp::setShape(double viewAngle, double aspect, double nearDist, double farDist) {
    camera.setShape(viewAngle, aspect, nearDist, farDist);
    loadPerspective();
}

void TOpenGLApp::setFrustum(double l, double t, double r, double b, double nearDist,
                            double farDist) {
    camera.setFrustumValues(l, t, r, b, nearDist, farDist);
    double m[16] = {};
    // Column-major, the matrix glFrustum would build. The differences are divisors and must not be
    // 0. With nearDist 1 and farDist 3, m[10] = -2 and m[14] = -3: z = -1 gives -1 / 1 = -1, and z
    // = -3 gives 3 / 3 = 1.
    m[0] = 2 * nearDist / (r - l);
    m[5] = 2 * nearDist / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(farDist + nearDist) / (farDist - nearDist);
    m[11] = -1;
    m[14] = -2 * farDist * nearDist / (farDist - nearDist);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m);
    glMatrixMode(GL_MODELVIEW);
}

void TOpenGLApp::setOblique(const Vector3D& d, double l, double t, double r, double b,
                            double nearDist, double farDist) {
    camera.setObliqueValues(l, t, r, b, nearDist, farDist);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(l, r, b, t, nearDist, farDist);
    if (d.z == 0) return;
    // Projects along d: x' = x - z dx/dz, y' = y - z dy/dz.
    double shear[16] = {1, 0, 0, 0, 0, 1, 0, 0, -d.x / d.z, -d.y / d.z, 1, 0, 0, 0, 0, 1};
    // Multiplied after glOrtho, the shear acts on eye coordinates first. With d = (1, 0, 2), a
    // point at x = 0, z = -4 moves to x = 2.
    glMultMatrixd(shear);
}

void TOpenGLApp::setParallel(double l, double t, double r, double b, double nearDist,
                             double farDist) {
    setOblique(Vector3D(0, 0, 1), l, t, r, b, nearDist, farDist);
}

void TOpenGLApp::setSlideStep(double value) {
    slideStep = value < 0 ? 0 : value;
}
void TOpenGLApp::setRotationStep(double value) {
    rotationStep = value < 0 ? 0 : value;
}
void TOpenGLApp::setViewAngleStep(double value) {
    viewAngleStep = value < 0 ? 0 : value;
}
void TOpenGLApp::setAspectStep(double value) {
    aspectStep = value < 0 ? 0 : value;
}
void TOpenGLApp::setPathStep(double value) {
    pathStep = value < 0 ? 0 : value;
}

void TOpenGLApp::continuousOn() {
    continuous = true;
    lastMotion = CameraMotion::None;
}

void TOpenGLApp::continuousOff() {
    continuous = false;
    lastMotion = CameraMotion::None;
}

void TOpenGLApp::flyOn() {
    fly = true;
    // Also clears lastMotion; flyOff does not switch continuous mode back on.
    continuousOff();
}

void TOpenGLApp::flyOff() {
    fly = false;
}
void TOpenGLApp::bankingOn() {
    bankOnYaw = true;
}
void TOpenGLApp::bankingOff() {
    bankOnYaw = false;
}

void TOpenGLApp::loadCameraPath(const std::string& fileName) {
    cameraPath.load(fileName);
}

bool TOpenGLApp::followCameraPath() {
    // When the path gives no further step, the model-view matrix stays as loaded.
    if (!cameraPath.follow(camera, pathStep)) return false;
    setModelViewMatrix();
    return true;
}

void TOpenGLApp::applySceneCamera() {
    ::applySceneCamera(camera, scene);
    if (scene.eyePointSet || scene.viewPointSet || scene.upDirectionSet) setModelViewMatrix();
    if (scene.viewAngleSet) loadPerspective();
}

void TOpenGLApp::setWindow(double l, double t, double r, double b) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(l, r, b, t);
    worldWindow.set(l, t, r, b);
    // A window of no height would divide by zero, so its aspect is taken as 1.
    worldAspect = t == b ? 1 : (r - l) / (t - b);
    glMatrixMode(GL_MODELVIEW);
}

void TOpenGLApp::setViewport(int l, int t, int r, int b) {
    // OpenGL wants the lower-left corner and a size: (0, 480, 640, 0) becomes origin (0, 0), 640
    // by 480.
    glViewport(l, b, r - l, t - b);
    viewport.set(l, t, r, b);
    glMatrixMode(GL_MODELVIEW);
}
