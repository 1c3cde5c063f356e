// Camera path files and the eye's walk along them.
#include "trace/CameraPath.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "trace/Camera.h"

void CameraPath::clear() {
    points.clear();
    pathDistance = 0;
    pathIndex = 0;
}

void CameraPath::load(const std::string& fileName) {
    clear();
    std::ifstream in(fileName);
    if (!in) return;
    long long stated = 0;
    if (!(in >> stated) || stated < 2) return;
    // Grow with what is actually read: the count may promise more than the file holds.
    for (long long i = 0; i < stated; ++i) {
        double x, y, z;
        if (!(in >> x >> y >> z)) break;
        const Point3D p(x, y, z);
        // A segment whose length overflows would put NaN into the eye, or never be walked to
        // its end: the path ends before it.
        if (!points.empty() && !std::isfinite((p - points.back()).length())) break;
        points.push_back(p);
    }
    if (points.size() < 2) points.clear();
}

bool CameraPath::follow(Camera& camera, double step) {
    const int last = count() - 1;
    // Segments of (practically) zero length are skipped: dividing by their length would put
    // NaN into the eye.
    while (pathIndex < last && (points[pathIndex + 1] - points[pathIndex]).length() < 1e-12)
        ++pathIndex;
    if (pathIndex >= last) return false;
    const Point3D& p = points[pathIndex];
    const Vector3D pq = points[pathIndex + 1] - p;
    const double L = pq.length();
    const double f = pathDistance / L;
    camera.setCamera(p + pq * f, camera.look, camera.up);
    pathDistance += step;
    if (pathDistance >= L) {
        ++pathIndex;
        pathDistance -= L;
    }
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
