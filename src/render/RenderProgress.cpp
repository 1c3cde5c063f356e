// Progress display of the batch renderer.
#include "render/RenderProgress.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "trace/Timer.h"

// Turns a tracer's counters into progress text on a stream. A thread owned by ProgressWatch polls
// the tracer, show() adds the elapsed seconds, and update() redraws a bar or adds lines as the
// style asks. The watch's lock guards the stopping flag alone. RenderProgress has no lock, so the
// watch thread does the drawing until stop() has joined it, and the stopping thread then draws the
// last state.
RenderProgress::Style RenderProgress::styleFor(int fd, bool quiet) {
    if (quiet) return Style::Quiet;
    return isatty(fd) ? Style::Bar : Style::Lines;
}

namespace {
std::string rate(double perSecond) {
    char text[32];
    if (perSecond < 1e3)
        std::snprintf(text, sizeof text, "%.0f", perSecond);
    else if (perSecond < 1e6)
        std::snprintf(text, sizeof text, "%.1f k", perSecond / 1e3);
    else if (perSecond < 1e9)
        std::snprintf(text, sizeof text, "%.2f M", perSecond / 1e6);
    else
        std::snprintf(text, sizeof text, "%.2f G", perSecond / 1e9);
    return text;
}
} // namespace

std::string RenderProgress::barText(std::uint64_t done, std::uint64_t total, std::uint64_t rays,
                                    double seconds) {
    constexpr std::uint64_t width = 30;
    if (done > total) done = total;
    // Rounds down, so the bar is full only when done equals total: 1 of 4 gives 30 * 1 / 4 = 7
    // marks and 25 %. A total of 0 counts as finished.
    const std::uint64_t filled = total > 0 ? width * done / total : width;
    const int percent = total > 0 ? int(100 * done / total) : 100;
    char number[8];
    std::snprintf(number, sizeof number, "%3d", percent);
    std::string text = "sdlrender: [" + std::string(filled, '#') +
                       std::string(width - filled, '-') + "] " + number + " %  " +
                       formatHMS(long(seconds)) + " elapsed  " +
                       rate(seconds > 0 ? double(rays) / seconds : 0) + " rays/s  ";
    // What is left goes as fast as what is done went.
    if (done == 0)
        text += "--:--:--";
    else
        text += formatHMS(long(std::lround(seconds * double(total - done) / double(done))));
    return text + " left";
}

void RenderProgress::update(std::uint64_t done, std::uint64_t total, std::uint64_t rays,
                            double seconds) {
    if (style == Style::Quiet) return;
    if (done > total) done = total;
    if (style == Style::Lines) {
        if (total == 0) return;
        const int tenths = int(10 * done / total);
        // Catches up on each tenth passed since the last call: going from 10 % to 35 % prints 20 %
        // and 30 %.
        for (; tenthsShown < tenths; ++tenthsShown)
            out << "sdlrender: " << (tenthsShown + 1) * 10 << " %" << std::endl;
        return;
    }
    const std::string text = barText(done, total, rays, seconds);
    if (text == barShown) return;
    // Blanks cover what a longer earlier line left on the terminal.
    const std::size_t cover = barShown.size() > text.size() ? barShown.size() - text.size() : 0;
    out << '\r' << text << std::string(cover, ' ') << std::flush;
    barShown = text;
    barStarted = true;
}

void RenderProgress::finish() {
    if (style == Style::Bar && barStarted) out << std::endl;
    barStarted = false;
    barShown.clear();
}

ProgressWatch::ProgressWatch(RenderProgress& p, const BlockTracer& t) : progress(p), tracer(t) {
    thread = std::thread([this] {
        std::unique_lock<std::mutex> guard(lock);
        while (!stopping) {
            guard.unlock();
            show(false);
            guard.lock();
            // Waits up to 250 ms with the lock released. The predicate also catches a stop
            // requested while show() ran unlocked, whose notification nobody was waiting for.
            wake.wait_for(guard, std::chrono::milliseconds(250), [this] { return stopping; });
        }
    });
}

void ProgressWatch::show(bool last) {
    const TraceProgress p = tracer.progress();
    if (p.blockCount == 0 && !last) return; // the run has not begun
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.update(p.blocksDone, p.blockCount, p.rays, seconds);
}

void ProgressWatch::stop() {
    // False once the thread is joined, so the destructor's call after an explicit stop() does
    // nothing.
    if (!thread.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
    show(true);
    progress.finish();
}
