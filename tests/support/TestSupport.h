// Helpers shared by the tests: temporary files, captured output, child processes.
#pragma once

#include <string>

namespace testsupport {

// A fresh directory under the test working directory, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }
    // Writes content to path()/name and returns the full name.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string dir;
};

std::string readFile(const std::string& name);

// Runs fn while standard output goes to a buffer; returns what it printed.
template <class F> std::string captureStdout(F&& fn);

struct CommandResult {
    int status = -1;    // exit status, or -1 when the child did not exit normally
    std::string output; // standard output and standard error, interleaved
};
// Runs a shell command, waiting at most timeoutSeconds (the child is killed after that).
CommandResult runCommand(const std::string& command, int timeoutSeconds = 120);

// Runs the built viewer in dir, on an X server of its own (key presses go to the window with
// the focus, and other window tests open windows meanwhile), and types keys into its window
// with real key presses: one xdotool key name per word, half a second apart. Two words are
// more than keys: after "T" the session waits until that snapshot file exists, and "wait:TEXT"
// waits until the viewer has printed TEXT (no blanks in it, a grep pattern), "exec:FILE" runs
// the shell script FILE of dir, "click:X,Y" clicks the left button at window pixel (X, Y), and
// "drag:B:X1,Y1:X2,Y2" drags with button B (1 left, 3 right) from one pixel to the other in
// one motion. A busy viewer handles keys that
// queued up during a slow frame together, so a snapshot right after a key may still show the
// frame before it; tests read the second snapshot after a key. The result's output is
// "status=N" (the viewer's exit status) followed by everything the viewer printed.
CommandResult runViewer(const TempDir& dir, const std::string& arguments, const std::string& keys,
                        int timeoutSeconds = 180);

} // namespace testsupport

#include <gtest/gtest.h>

template <class F> std::string testsupport::captureStdout(F&& fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}
