// Wall-clock timing of a ray-trace run in whole seconds, and its HH:MM:SS text.
#pragma once

#include <ctime>
#include <string>

class Timer {
public:
    void startTiming();
    void stopTiming();
    long elapsedSeconds(); // the time so far while running, else the stopped duration

private:
    bool running = false;
    std::time_t elapsed = 0;
    std::time_t startTime = 0;
};

// Hours are not limited to two digits: 360000 s is 100:00:00.
std::string formatHMS(long seconds);
