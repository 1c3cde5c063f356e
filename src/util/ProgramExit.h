// The one way the program ends itself (ESC, fatal input errors), so tests can observe it.
#pragma once

// Flushes standard output and standard error, then exits with the status.
[[noreturn]] void exitProgram(int status);

// What exitProgram throws instead, while a FatalExitsThrow lives on the calling thread.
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
