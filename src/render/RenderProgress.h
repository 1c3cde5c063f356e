// Progress of a batch render on standard error: a bar with the time passed, the rays per
// second and the time left, redrawn in place on a terminal; a line per tenth otherwise;
// nothing when quiet.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

#include "trace/BlockTracer.h"

class RenderProgress {
public:
    enum class Style { Quiet, Bar, Lines };

    RenderProgress(std::ostream& out, Style style) : out(out), style(style) {}
    // Bar when the stream's descriptor is a terminal, Lines otherwise.
    static Style styleFor(int fileDescriptor, bool quiet);

    // Shows the state of a run: blocks done of the total, rays shot so far, seconds since it
    // began.
    void update(std::uint64_t done, std::uint64_t total, std::uint64_t rays, double seconds);
    void finish(); // ends the bar's line

    // The bar's text for a state, without the carriage return.
    static std::string barText(std::uint64_t done, std::uint64_t total, std::uint64_t rays,
                               double seconds);

private:
    std::ostream& out;
    Style style;
    int tenthsShown = 0;
    std::string barShown;
    bool barStarted = false;
};

// Shows a tracer's progress from a thread of its own while the tracer runs on the caller's:
// a few times a second, so a slow row still shows the time passing.
class ProgressWatch {
public:
    ProgressWatch(RenderProgress& progress, const BlockTracer& tracer);
    ~ProgressWatch() { stop(); }
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;
    // Ends the thread, shows the last state and ends the bar's line.
    void stop();

private:
    void show(bool last);
    RenderProgress& progress;
    const BlockTracer& tracer;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};
