// libFuzzer target of the camera path reader and the eye's walk along what it read.
//
// Every input is written to a file, loaded, and walked in steps of an eighth of its longest
// segment: the path holds no more points than the file has numbers, every segment has a
// finite length, the walk ends within a few steps a segment, and the eye stays finite where
// the points leave room for the carried step (1e300 and less).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "FuzzSupport.h"
#include "trace/Camera.h"
#include "trace/CameraPath.h"

namespace {
std::string path;

void check(bool condition, const char* what) {
    fuzzsupport::check(condition, "camera_path_fuzz", what);
}

bool finite(const Point3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    path = fuzzsupport::inputFile("camera_path_fuzz", ".txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::writeInput(path, data, size);
    CameraPath p;
    const CameraPathRead how = p.load(path);
    const int n = p.count();
    check(how != CameraPathRead::CannotOpen && how != CameraPathRead::NotRegular,
          "a regular file was not read");
    check(n == 0 || n >= 2, "a path of one point");
    // A number is at least one character, and numbers are separated.
    if (how != CameraPathRead::NoCount)
        check(1 + 3 * std::uint64_t(n) <= (size + 1) / 2, "more points than the file holds");
    if (how == CameraPathRead::Complete) check(n == p.statedCount(), "complete but short");
    if (n == 0) {
        Camera c = startCamera(16, 12);
        check(!p.follow(c, 1), "a walk without a path");
        return 0;
    }

    double longest = 0;
    bool roomy = true;
    for (int i = 0; i < n; ++i) {
        const Point3D& q = p.point(i);
        check(finite(q), "a point that is not finite");
        roomy = roomy && std::max({std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)}) <= 1e300;
        if (i == 0) continue;
        const double l = CameraPath::segmentLength(p.point(i - 1), q);
        check(std::isfinite(l), "a segment of no finite length");
        longest = std::max(longest, l);
    }

    const double step = longest > 0 ? longest / 8 : 1;
    Camera c = startCamera(16, 12);
    long calls = 0;
    while (p.follow(c, step)) {
        if (roomy) check(finite(c.eye), "the eye left the finite numbers");
        check(++calls <= 10L * n + 10, "the walk does not end");
    }
    const Point3D eye = c.eye;
    check(!p.follow(c, step) && c.eye == eye, "the walk went on after its end");
    return 0;
}
