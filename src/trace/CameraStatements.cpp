// Writing the camera as scene statements.
#include "trace/CameraStatements.h"

#include <charconv>
#include <cmath>

#include "trace/Camera.h"

// Turns a camera into scene statements by trial: the eye, look point and up direction it holds go
// through Camera::setCamera, and they are kept if the axes that come out match the camera's own.
// Otherwise the view point, and if need be the up direction, is rebuilt from those axes. The
// chosen numbers fill both the fields and, through exactNumber, the text, so the two agree.
std::string exactNumber(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

// The tolerance is absolute and per component; a NaN in either vector makes the answer false.
bool near(const Vector3D& a, const Vector3D& b) {
    return std::fabs(a.x - b.x) <= 1e-12 && std::fabs(a.y - b.y) <= 1e-12 &&
           std::fabs(a.z - b.z) <= 1e-12;
}

bool sameAxes(const Camera& a, const Camera& b) {
    return near(a.u, b.u) && near(a.v, b.v) && near(a.n, b.n);
}

std::string triple(const char* keyword, double x, double y, double z) {
    return std::string(keyword) + " " + exactNumber(x) + " " + exactNumber(y) + " " +
           exactNumber(z) + "\n";
}

} // namespace

CameraStatements cameraAsStatements(const Camera& camera, int width, int height, int blockSize) {
    CameraStatements s;
    s.eye = camera.eye;
    s.viewAngle = camera.viewAngle;
    Camera looking;
    looking.setCamera(camera.eye, camera.look, camera.up);
    // With eye and look point in one place there is no direction to write down, so that case takes
    // the other branch too.
    if (sameAxes(looking, camera) && (camera.eye - camera.look).length() > 0) {
        s.viewPoint = camera.look;
        s.up = camera.up;
    } else {
        // Straight ahead, as far as the look point lies ahead (a slide keeps it there).
        const double ahead = (camera.eye - camera.look).dot(camera.n);
        // n points backwards, from the look point to the eye. A look point 5 ahead gives a view
        // point 5 ahead; one beside or behind the eye gives 0 or less, and 1 keeps the two points
        // apart.
        s.viewPoint = camera.eye - camera.n * (ahead > 0 ? ahead : 1);
        Camera straight;
        straight.setCamera(s.eye, s.viewPoint, camera.up);
        s.up = sameAxes(straight, camera) ? camera.up : camera.v;
    }

    s.text = "! the viewer's camera, window " + std::to_string(width) + " x " +
             std::to_string(height) + ", block " + std::to_string(blockSize) + "\n";
    // A scene file sets neither; a batch run takes the window's aspect and near 0.1.
    if (camera.aspectRatio != double(width) / double(height))
        s.text += "! aspect ratio " + exactNumber(camera.aspectRatio) +
                  ", not that of the window: no statement gives it\n";
    if (camera.nearDist != 0.1)
        s.text += "! near plane at " + exactNumber(camera.nearDist) + ": no statement gives it\n";
    s.text += triple("EYEPOINT", s.eye.x, s.eye.y, s.eye.z);
    s.text += triple("VIEWPOINT", s.viewPoint.x, s.viewPoint.y, s.viewPoint.z);
    s.text += triple("UPDIRECTION", s.up.x, s.up.y, s.up.z);
    s.text += "VIEWANGLE " + exactNumber(s.viewAngle) + "\n";
    return s;
}
