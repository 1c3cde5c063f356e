// Progress of a batch render on standard error: a bar on a terminal, a line per tenth
// otherwise, nothing when quiet.
#pragma once

#include <iosfwd>

#include "trace/TraceCanvas.h"

class RenderProgress {
public:
    enum class Style { Quiet, Bar, Lines };

    RenderProgress(std::ostream& out, Style style) : out(out), style(style) {}
    // Bar when the stream's descriptor is a terminal, Lines otherwise.
    static Style styleFor(int fileDescriptor, bool quiet);

    void update(int done, int total);
    void finish(); // ends the bar's line

private:
    std::ostream& out;
    Style style;
    int tenthsShown = 0;
    int barShown = -1;
    bool barStarted = false;
};

// The canvas of a batch render, reporting each finished row of blocks.
class BatchSink : public TraceCanvas {
public:
    BatchSink(int width, int height, RenderProgress& progress)
        : TraceCanvas(width, height), progress(progress) {}
    void rowFinished(int rowsDone, int rowCount) override { progress.update(rowsDone, rowCount); }

private:
    RenderProgress& progress;
};
