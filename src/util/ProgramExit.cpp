// Ending the program through the exit handlers, or handing the exit to a caller that asked
// (a reader run again while the viewer runs; every read in the fuzzing build).
#include "util/ProgramExit.h"

#include <cstdlib>
#include <iostream>
#include <utility>

namespace {
ExitHook& exitHook() {
    static ExitHook hook;
    return hook;
}
} // namespace

void setExitHook(ExitHook hook) {
    exitHook() = std::move(hook);
}

namespace {
thread_local bool exitsThrow = false;
} // namespace

void exitProgram(int status) {
    // A caller that takes the exit over decides what follows, without the program's hook.
    if (exitsThrow) throw ProgramExitRequest{status};
    if (ExitHook& hook = exitHook()) {
        const ExitHook run = std::move(hook); // a hook that exits itself must not run again
        hook = nullptr;
        status = run(status);
    }
    std::cout.flush();
    std::cerr.flush();
#ifdef SDLVIEW_EXIT_THROWS
    throw ProgramExitRequest{status};
#else
    std::exit(status);
#endif
}

FatalExitsThrow::FatalExitsThrow() : previous(exitsThrow) {
    exitsThrow = true;
}

FatalExitsThrow::~FatalExitsThrow() {
    exitsThrow = previous;
}
