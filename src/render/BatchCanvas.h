// The batch renderer's picture: the 8-bit canvas of a run, and, for a PNG of the whole picture,
// its file written row by row while later rows are still traced.
#pragma once

#include <memory>
#include <string>

#include "image/PngWriter.h"
#include "trace/TraceCanvas.h"

class BatchCanvas : public TraceCanvas {
public:
    BatchCanvas(int width, int height) : TraceCanvas(width, height) {}

    // From now on every finished row goes to the file, compressed on that many threads of the
    // writer's (0: on the run's thread).
    void streamTo(const std::string& fileName, int level, int threads);
    bool isStreaming() const { return writer != nullptr; }
    // The rows not written yet (final once the run is over) and the file's end; false, with
    // the writer's message and no file, when writing failed.
    bool finishStream();

    void finalFrom(int y) override;
    // The time spent writing while the run went on, in seconds: the run's thread's and, once the
    // stream is finished, that of the writer's threads, summed.
    double secondsWritingDuringRun() const { return duringRun; }

private:
    std::unique_ptr<PngRowWriter> writer;
    double duringRun = 0;
    void writeDownTo(int y);
};
