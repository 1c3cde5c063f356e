// Writing a run's rows into a PNG as they are finished.
#include "render/BatchCanvas.h"

#include <chrono>

void BatchCanvas::streamTo(const std::string& fileName, int level, int threads) {
    writer = std::make_unique<PngRowWriter>(fileName, getWidth(), getHeight(), level, threads);
}

void BatchCanvas::finalFrom(int y) {
    if (!writer) return;
    const auto start = std::chrono::steady_clock::now();
    writeDownTo(y);
    duringRun += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BatchCanvas::writeDownTo(int y) {
    // The PNG goes from the top row down; row r of the pixmap counts from the bottom.
    const RGBA* pixels = getImage().getPixels();
    const int width = getWidth();
    for (int r = getHeight() - 1 - writer->rowsWritten(); r >= y && r >= 0 && writer->good(); --r)
        writer->writeRow(pixels + std::size_t(r) * std::size_t(width));
}

bool BatchCanvas::finishStream() {
    if (!writer) return false;
    // Called when the run is over: what the writer's threads did before happened during it.
    const auto runEnd = std::chrono::steady_clock::now();
    writeDownTo(0);
    const bool ok = writer->finish();
    duringRun += writer->threadSecondsBefore(runEnd);
    writer.reset();
    return ok;
}
