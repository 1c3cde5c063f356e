// Reading polyline files.
#include "trace/PolylineFile.h"

#include "util/InputFile.h"

// Keeps the points of all polylines in one array and marks where each polyline starts; one ends
// where the next starts, or at the last point. The index must be below polylineCount(), and a span
// holds only until the next load.
std::span<const Point2D> PolylineFile::polyline(std::size_t i) const {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : points.size();
    return std::span<const Point2D>(points.data() + starts[i], end - starts[i]);
}

PolylineRead PolylineFile::load(const std::string& fileName) {
    points.clear();
    starts.clear();
    stated = 0;
    InputFile file(fileName);
    if (file.status() == InputFile::Status::NotRegular) return PolylineRead::NotRegular;
    if (!file.isOpen()) return PolylineRead::CannotOpen;
    std::istream& in = file.stream();
    // A number too large for the type would leave the type's limit in stated, hence the reset.
    if (!(in >> stated)) {
        stated = 0;
        return PolylineRead::NoCount;
    }
    for (long long i = 0; i < stated; ++i) {
        long long count = 0;
        if (!(in >> count)) return PolylineRead::Truncated;
        starts.push_back(points.size());
        for (long long j = 0; j < count; ++j) {
            double x, y;
            if (!(in >> x >> y)) return PolylineRead::Truncated;
            points.emplace_back(x, y);
        }
    }
    return PolylineRead::Complete;
}
