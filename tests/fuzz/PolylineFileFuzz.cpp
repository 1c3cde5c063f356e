// libFuzzer target of the polyline file reader.
//
// Every input is written to a file and read: the polylines hold no more numbers than the file,
// they cover the points read exactly, and a complete read has every promised polyline.
#include <cstdint>

#include "FuzzSupport.h"
#include "trace/PolylineFile.h"

namespace {
std::string path;

void check(bool condition, const char* what) {
    fuzzsupport::check(condition, "polyline_fuzz", what);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    path = fuzzsupport::inputFile("polyline_fuzz", ".txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::writeInput(path, data, size);
    PolylineFile f;
    const PolylineRead how = f.load(path);
    check(how != PolylineRead::CannotOpen && how != PolylineRead::NotRegular,
          "a regular file was not read");
    const std::uint64_t numbers = 1 + f.polylineCount() + 2 * std::uint64_t(f.pointCount());
    if (how != PolylineRead::NoCount)
        check(numbers <= (size + 1) / 2, "more numbers than the file holds");
    else
        check(f.polylineCount() == 0 && f.pointCount() == 0, "polylines without a count");
    std::size_t covered = 0;
    for (std::size_t i = 0; i < f.polylineCount(); ++i) covered += f.polyline(i).size();
    check(covered == f.pointCount(), "the polylines do not cover the points");
    if (how == PolylineRead::Complete)
        check(f.statedCount() <= 0 ? f.polylineCount() == 0
                                   : f.polylineCount() == std::uint64_t(f.statedCount()),
              "complete but short");
    return 0;
}
