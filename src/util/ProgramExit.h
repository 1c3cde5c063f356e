// The one way the program ends itself (ESC, fatal input errors), so tests can observe it.
#pragma once

#include <functional>

// Flushes standard output and standard error, then exits with the status; an exit hook, when
// one is set, runs first and gives the status to exit with.
[[noreturn]] void exitProgram(int status);

// A program that means something else by the reader's exits than the viewer does (the batch
// renderer: no picture is a failure) sets a hook; it may print a last line. An empty hook
// removes it.
using ExitHook = std::function<int(int status)>;
void setExitHook(ExitHook hook);

// What exitProgram throws instead, while a FatalExitsThrow lives on the calling thread, and
// always in the fuzzing build (SDLVIEW_EXIT_THROWS), so that a fuzzer can go on with its next
// input after an exit the program documents.
struct ProgramExitRequest {
    int status;
};

// For reading that must not end the program (a scene read again while the viewer runs): the
// fatal errors of the input become a ProgramExitRequest for the caller to catch.
class FatalExitsThrow {
public:
    FatalExitsThrow();
    ~FatalExitsThrow();
    FatalExitsThrow(const FatalExitsThrow&) = delete;
    FatalExitsThrow& operator=(const FatalExitsThrow&) = delete;

private:
    bool previous;
};
