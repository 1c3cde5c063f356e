// sdlcheck's checks of BMP images, camera paths and polyline files.
#include "tools/sdlcheck/FileChecks.h"

#include <algorithm>
#include <cstdint>
#include <iostream>

#include "image/RGBApixmap.h"
#include "trace/CameraPath.h"
#include "trace/PolylineFile.h"
#include "util/NumberText.h"

// Only n == 1 takes the singular, so none reads "0 points". n is unsigned: a negative argument
// would print as a huge number, which is why checkCameraPathFile returns on an empty path before
// it passes n - 1.
std::string counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// low and high must each hold axes values. names has three entries, so a larger count would read
// past its end.
std::string boundsText(const double* low, const double* high, int axes) {
    static const char* names[] = {"x", "y", "z"};
    std::string t;
    for (int i = 0; i < axes; ++i)
        t += std::string(i ? ", " : "") + names[i] + " from " + doubleToString(low[i]) + " to " +
             doubleToString(high[i]);
    return t;
}

namespace {

// The bounds of what was read, point by point.
struct Bounds {
    // Both stay uninitialised until the first add(), so they may be read only once empty is false.
    double low[3], high[3];
    int axes;
    bool empty = true;

    explicit Bounds(int n) : axes(n) {}
    // The first point sets both ends of every axis, so no starting value can distort the result:
    // -1 and then 2 on one axis gives low -1, high -1, then low -1, high 2.
    void add(const double* v) {
        for (int i = 0; i < axes; ++i) {
            low[i] = empty ? v[i] : std::min(low[i], v[i]);
            high[i] = empty ? v[i] : std::max(high[i], v[i]);
        }
        // Cleared only after the loop: inside it, the second axis of the first point would already
        // be compared with an uninitialised value.
        empty = false;
    }
    std::string text() const { return boundsText(low, high, axes); }
};

} // namespace

bool checkBmpFile(const std::string& file, std::ostream& out) {
    RGBApixmap image;
    if (!image.loadFromBMPFile(file)) { // the reader has said why
        out << file << ": not accepted by the BMP reader." << std::endl;
        return false;
    }
    const int cols = image.getNumCols(), rows = image.getNumRows();
    // Each range starts inverted, so the first pixel replaces both ends: a red of 40 turns 255 and
    // 0 into 40 and 40.
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const RGBA p = image.getPixel(x, y);
            // As int the channels have the type of low and high, which std::min and std::max need,
            // and they print as numbers.
            const int c[3] = {p.r, p.g, p.b};
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], c[i]);
                high[i] = std::max(high[i], c[i]);
            }
        }
    out << file << ": BMP image of " << cols << " x " << rows << " pixels, 24 bits each; red "
        << low[0] << " to " << high[0] << ", green " << low[1] << " to " << high[1] << ", blue "
        << low[2] << " to " << high[2] << "." << std::endl;
    return true;
}

bool checkCameraPathFile(const std::string& file, std::ostream& out) {
    CameraPath path;
    const CameraPathRead how = path.load(file);
    const int n = path.count();
    // Cases that return have nothing to describe. Those that break, apart from Complete, have
    // printed their problem and go on to the summary of the points that were kept, if there are
    // any.
    switch (how) {
    case CameraPathRead::Complete:
        break;
    case CameraPathRead::CannotOpen:
        out << file << ": can't find or open the file." << std::endl;
        return false;
    case CameraPathRead::NotRegular:
        out << file << ": not a regular file (a FIFO, a device or a socket); not read."
            << std::endl;
        return false;
    case CameraPathRead::NoCount:
        out << file << ": the file does not start with a point count." << std::endl;
        break;
    case CameraPathRead::CountBelowTwo:
        out << file << ": a point count of " << path.statedCount()
            << " gives no path; a path needs at least 2 points." << std::endl;
        break;
    case CameraPathRead::Truncated:
        out << file << ": the file promises " << counted(path.statedCount(), "point", "points")
            << " but a point is missing or malformed after "
            << counted(path.pointsRead(), "point", "points") << "." << std::endl;
        break;
    case CameraPathRead::Unmeasurable:
        // With pointsRead() at 4 this names the segment from point 4 to point 5, and point 4 is
        // the last of the path.
        out << file << ": the segment from point " << path.pointsRead() << " to point "
            << path.pointsRead() + 1
            << " is too long for its length to be a number; the path ends before it." << std::endl;
        break;
    case CameraPathRead::TooManyPoints:
        out << file << ": the file promises " << path.statedCount() << " points; a path ends at "
            << MAX_CAMERA_PATH_POINTS << "." << std::endl;
        break;
    }
    // Reached when the reader stopped before it kept a point. Beyond this test bounds gets at
    // least one point and n - 1 cannot be negative.
    if (n == 0) {
        out << file << ": no camera path." << std::endl;
        return false;
    }
    double length = 0;
    Bounds bounds(3);
    for (int i = 0; i < n; ++i) {
        const Point3D& p = path.point(i);
        const double v[3] = {p.x, p.y, p.z};
        bounds.add(v);
        // The first point has no predecessor, so n points add n - 1 lengths: three points add 0 to
        // 1 and 1 to 2, and a single point leaves the length 0.
        if (i > 0) length += CameraPath::segmentLength(path.point(i - 1), p);
    }
    out << file << ": camera path of " << counted(n, "point", "points") << ", "
        << counted(n - 1, "segment", "segments") << ", " << doubleToString(length) << " long; "
        << bounds.text() << "." << std::endl;
    // A path that was cut short is described above but still fails the check.
    return how == CameraPathRead::Complete;
}

bool checkPolylineFile(const std::string& file, std::ostream& out) {
    PolylineFile lines;
    const PolylineRead how = lines.load(file);
    switch (how) {
    case PolylineRead::Complete:
        break;
    case PolylineRead::CannotOpen:
        out << file << ": can't find or open the file." << std::endl;
        return false;
    case PolylineRead::NotRegular:
        out << file << ": not a regular file (a FIFO, a device or a socket); not read."
            << std::endl;
        return false;
    case PolylineRead::NoCount:
        out << file << ": the file does not start with a polyline count." << std::endl;
        // Without a polyline count there is nothing to summarise, so this returns, while Truncated
        // goes on to describe the polylines read before the fault.
        return false;
    case PolylineRead::Truncated:
        out << file << ": the file promises "
            << counted(lines.statedCount(), "polyline", "polylines")
            << " but a count or a number is missing or malformed after "
            << counted(lines.polylineCount(), "polyline", "polylines") << " and "
            << counted(lines.pointCount(), "point", "points") << "; reading stopped there."
            << std::endl;
        break;
    }
    // Polyline points have only x and y; the third slot of low and high stays unused and is not
    // printed.
    Bounds bounds(2);
    for (std::size_t i = 0; i < lines.polylineCount(); ++i)
        for (const Point2D& p : lines.polyline(i)) {
            const double v[2] = {p.x, p.y};
            bounds.add(v);
        }
    out << file << ": " << counted(lines.polylineCount(), "polyline", "polylines") << ", "
        << counted(lines.pointCount(), "point", "points");
    // A file can be complete and hold no points, for example with a count of 0 polylines. The
    // bounds were then never set and must not be printed.
    if (!bounds.empty) out << "; " << bounds.text();
    out << "." << std::endl;
    return how == PolylineRead::Complete;
}
