// A path of eye positions read from a file, and the walk of the eye along it.
#pragma once

#include <string>
#include <vector>

#include "math/Point3D.h"

class Camera;

// How reading a path file ended. The viewer reports none of them (a bad path file simply gives
// no path or a shorter one); tools that check files do.
enum class CameraPathRead {
    Complete,      // every point the count promises
    CannotOpen,    // missing, unreadable or a directory
    NotRegular,    // a FIFO, a device or a socket: not read
    NoCount,       // the file does not start with an integer
    CountBelowTwo, // no path from fewer than two points
    Truncated,     // fewer readable points than the count promises
    Unmeasurable,  // a segment too long for its length to be a finite double
    TooManyPoints, // the count asks for more than MAX_CAMERA_PATH_POINTS
};

// A walk of more points than this is not a camera path; memory follows the points read, never
// the count, and stops here.
inline constexpr int MAX_CAMERA_PATH_POINTS = 1 << 24;

class CameraPath {
public:
    // The file holds a count, then that many points "x y z". A count below 2, a missing file or
    // fewer than 2 readable points leave no path. A count larger than what the file holds is a
    // promise, not a size: what the file holds is read. The path also ends before a segment
    // too long for its length to be a finite double.
    CameraPathRead load(const std::string& fileName);
    void clear();

    int count() const { return int(points.size()); }
    const Point3D& point(int i) const { return points[i]; }
    int index() const { return pathIndex; }
    double distance() const { return pathDistance; }
    // The count the last file stated (0 when it had none), and the points read from it before
    // reading ended (more than count() when fewer than 2 of them were left: no path).
    long long statedCount() const { return stated; }
    int pointsRead() const { return read; }

    // Puts the eye at the current place on the path (keeping look point and up vector), then
    // advances by step. False, with the camera untouched, when there is no path or its end was
    // reached.
    bool follow(Camera& camera, double step);

    // The Euclidean distance of two points, finite wherever the result is: the squares of the
    // components are never formed, so (0, 0, 0) to (1e300, 0, 0) measures 1e300.
    static double segmentLength(const Point3D& a, const Point3D& b);
    // The eye of frame k (1 ... frames) of a fly-through: the frames lie evenly along the path
    // by the distance travelled, the first at its first point and the last at its last (a
    // single frame at the first point). Each frame's point is found on its own, so a frame
    // rendered alone is the frame of the whole fly-through. Needs a path.
    Point3D framePoint(int k, int frames) const;

private:
    std::vector<Point3D> points;
    long long stated = 0;
    int read = 0;
    double pathDistance = 0; // travelled inside the current segment
    int pathIndex = 0;       // the current segment's first point
};
