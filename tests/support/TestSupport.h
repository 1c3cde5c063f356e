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
    int status = -1; // exit status, or -1 when the child did not exit normally
    std::string output; // standard output and standard error, interleaved
};
// Runs a shell command, waiting at most timeoutSeconds (the child is killed after that).
CommandResult runCommand(const std::string& command, int timeoutSeconds = 120);

} // namespace testsupport

#include <gtest/gtest.h>

template <class F> std::string testsupport::captureStdout(F&& fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}
