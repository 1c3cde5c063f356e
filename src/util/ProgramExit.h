// The one way the program ends itself (ESC, fatal input errors), so tests can observe it.
#pragma once

// Flushes standard output and standard error, then exits with the status. In the fuzzing
// build (SDLVIEW_EXIT_THROWS) it throws ProgramExitRequest instead, so that a fuzzer can go on
// with its next input after an exit the program documents; every other build ends here.
[[noreturn]] void exitProgram(int status);

struct ProgramExitRequest {
    int status;
};
