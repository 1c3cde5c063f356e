// A path of eye positions read from a file, and the walk of the eye along it.
#pragma once

#include <string>
#include <vector>

#include "math/Point3D.h"

class Camera;

class CameraPath {
public:
    // The file holds a count, then that many points "x y z". A count below 2, a missing file or
    // fewer than 2 readable points leave no path. Points beyond those in the file are not
    // expected: what the file holds is read, and memory follows the points read, not the count.
    // The path also ends before a segment too long for its length to be a finite double.
    void load(const std::string& fileName);
    void clear();

    int count() const { return int(points.size()); }
    const Point3D& point(int i) const { return points[i]; }
    int index() const { return pathIndex; }
    double distance() const { return pathDistance; }

    // Puts the eye at the current place on the path (keeping look point and up vector), then
    // advances by step. False, with the camera untouched, when there is no path or its end was
    // reached.
    bool follow(Camera& camera, double step);

    // The eye of frame k (1 ... frames) of a fly-through: the frames lie evenly along the path
    // by the distance travelled, the first at its first point and the last at its last (a
    // single frame at the first point). Each frame's point is found on its own, so a frame
    // rendered alone is the frame of the whole fly-through. Needs a path.
    Point3D framePoint(int k, int frames) const;

private:
    std::vector<Point3D> points;
    double pathDistance = 0; // travelled inside the current segment
    int pathIndex = 0;       // the current segment's first point
};
