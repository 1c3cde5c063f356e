// Timer and the HH:MM:SS format of the render report.
#include <gtest/gtest.h>

#include "trace/Timer.h"
#include "util/NumberText.h"

// Checks the timer's elapsed seconds, their HH:MM:SS text and the number-to-text helpers. Hours
// grow past two digits instead of wrapping: 360000 s is 100:00:00.
TEST(Timer, FormatHMS) {
    struct Case {
        long seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"},   {59, "00:00:59"},   {3725, "01:02:05"},
                 {360000, "100:00:00"}, {36000, "10:00:00"}, {600, "00:10:00"}};
    for (const Case& c : cases) EXPECT_EQ(formatHMS(c.seconds), c.text);
}

TEST(Timer, NeverStartedAndStopped) {
    Timer t;
    t.stopTiming();
    EXPECT_EQ(t.elapsedSeconds(), 0);
    Timer u;
    u.startTiming();
    u.stopTiming();
    const long e = u.elapsedSeconds();
    EXPECT_EQ(u.elapsedSeconds(), e);
    EXPECT_LE(e, 1);
}

TEST(NumberText, DefaultStreamFormat) {
    EXPECT_EQ(doubleToString(0), "0");
    EXPECT_EQ(doubleToString(2.5), "2.5");
    // A default stream keeps six significant digits, so a seven-digit whole number already
    // switches to exponent form.
    EXPECT_EQ(doubleToString(1000000), "1e+06");
    EXPECT_EQ(doubleToString(-0.1), "-0.1");
    EXPECT_EQ(doubleToString(3), "3");
    EXPECT_EQ(intToString(-42), "-42");
}
