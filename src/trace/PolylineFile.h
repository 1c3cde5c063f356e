// Polyline files: plain text of a polyline count, then per polyline a point count and that
// many pairs "x y". The viewer draws what was read as line strips.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "math/Point2D.h"

// How reading a polyline file ended. The viewer reports none of them (it draws what could be
// read); tools that check files do.
enum class PolylineRead {
    Complete,   // every polyline and point the counts promise
    CannotOpen, // missing, unreadable or a directory
    NotRegular, // a FIFO, a device or a socket: not read
    NoCount,    // the file does not start with an integer
    Truncated,  // a count or a number missing or malformed before the promised end
};

class PolylineFile {
public:
    // Reads until the first count or number that is missing or malformed, as drawing the file
    // used to stop there: the polylines before it, and the points of the one it interrupts,
    // are kept; a polyline whose own count is missing is not. Counts are promises, not sizes:
    // memory follows the numbers actually read. A point count of 0 or less gives an empty
    // polyline.
    PolylineRead load(const std::string& fileName);

    std::size_t polylineCount() const { return starts.size(); }
    std::span<const Point2D> polyline(std::size_t i) const;
    std::size_t pointCount() const { return points.size(); }
    // The polyline count the file stated (0 when it had none).
    long long statedCount() const { return stated; }

private:
    std::vector<Point2D> points;     // of every polyline, one after another
    std::vector<std::size_t> starts; // each polyline's first point
    long long stated = 0;
};
