// Timer and the render report's time format.
#include "trace/Timer.h"

#include "util/NumberText.h"

// Takes the clock at start and at stop and keeps the difference; a stop while not running changes
// nothing, so the first duration stands.
void Timer::startTiming() {
    startTime = std::time(nullptr);
    running = true;
}

void Timer::stopTiming() {
    if (!running) return;
    elapsed = std::time(nullptr) - startTime;
    running = false;
}

long Timer::elapsedSeconds() {
    if (running) elapsed = std::time(nullptr) - startTime;
    return long(elapsed);
}

namespace {
std::string twoDigits(long v) {
    std::string text = std::to_string(v);
    if (v < 10) text.insert(text.begin(), '0');
    return text;
}
} // namespace

// 3725 s splits into 1, 2 and 5, giving 01:02:05.
std::string formatHMS(long s) {
    const long h = s / 3600, m = (s % 3600) / 60, r = s % 3600 % 60;
    return twoDigits(h) + ":" + twoDigits(m) + ":" + twoDigits(r);
}
