// Camera path files and the eye's walk along them.
#include "trace/CameraPath.h"

#include <algorithm>
#include <cmath>

#include "trace/Camera.h"
#include "util/InputFile.h"

void CameraPath::clear() {
    points.clear();
    stated = 0;
    read = 0;
    pathDistance = 0;
    pathIndex = 0;
}

double CameraPath::segmentLength(const Point3D& a, const Point3D& b) {
    // std::hypot scales before it squares. The difference itself may overflow (from -1e308
    // to 1e308); that length is infinite, as it should be.
    return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
}

CameraPathRead CameraPath::load(const std::string& fileName) {
    clear();
    InputFile file(fileName);
    if (file.status() == InputFile::Status::NotRegular) return CameraPathRead::NotRegular;
    if (!file.isOpen()) return CameraPathRead::CannotOpen;
    std::istream& in = file.stream();
    if (!(in >> stated)) {
        stated = 0;
        return CameraPathRead::NoCount;
    }
    if (stated < 2) return CameraPathRead::CountBelowTwo;

    CameraPathRead result = CameraPathRead::Complete;
    // Grow with what is actually read: the count may promise more than the file holds.
    for (long long i = 0; i < stated; ++i) {
        if (i == MAX_CAMERA_PATH_POINTS) {
            result = CameraPathRead::TooManyPoints;
            break;
        }
        double x, y, z;
        if (!(in >> x >> y >> z)) {
            result = CameraPathRead::Truncated;
            break;
        }
        const Point3D p(x, y, z);
        // A segment whose length overflows would put NaN into the eye, or never be walked to
        // its end: the path ends before it.
        if (!points.empty() && !std::isfinite(segmentLength(points.back(), p))) {
            result = CameraPathRead::Unmeasurable;
            break;
        }
        points.push_back(p);
    }
    read = count();
    if (points.size() < 2) points.clear();
    return result;
}

bool CameraPath::follow(Camera& camera, double step) {
    const int last = count() - 1;
    // Segments of (practically) zero length are skipped: dividing by their length would put
    // NaN into the eye.
    while (pathIndex < last && segmentLength(points[pathIndex], points[pathIndex + 1]) < 1e-12)
        ++pathIndex;
    if (pathIndex >= last) return false;
    const Point3D& p = points[pathIndex];
    const Point3D& q = points[pathIndex + 1];
    const double L = segmentLength(p, q);
    // The unit direction times the distance: distance / L would overflow on a short segment
    // after a long step carried over from a long one.
    const Vector3D unit((q.x - p.x) / L, (q.y - p.y) / L, (q.z - p.z) / L);
    camera.setCamera(p + unit * pathDistance, camera.look, camera.up);
    pathDistance += step;
    if (pathDistance >= L) {
        ++pathIndex;
        pathDistance -= L;
    }
    // A step beyond every finite distance (an overflowing sum) passes all that is left.
    if (!std::isfinite(pathDistance)) pathIndex = last;
    return true;
}

Point3D CameraPath::framePoint(int k, int frames) const {
    const int last = count() - 1;
    if (k <= 1 || frames <= 1 || last < 1) return points.front();
    if (k >= frames) return points[std::size_t(last)];
    // Every segment's length is finite and far from overflowing (load sees to that), and so is
    // their sum for any number of points that fits in memory.
    double total = 0;
    for (int i = 0; i < last; ++i)
        total += (points[std::size_t(i) + 1] - points[std::size_t(i)]).length();
    const double wanted = total * double(k - 1) / double(frames - 1);
    double travelled = 0;
    for (int i = 0; i < last; ++i) {
        const Point3D& p = points[std::size_t(i)];
        const Vector3D pq = points[std::size_t(i) + 1] - p;
        const double s = pq.length();
        if (s == 0) continue;
        if (wanted <= travelled + s) return p + pq * std::clamp((wanted - travelled) / s, 0.0, 1.0);
        travelled += s;
    }
    return points[std::size_t(last)];
}
