// Ending the program through the exit handlers.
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

void exitProgram(int status) {
    if (ExitHook& hook = exitHook()) {
        const ExitHook run = std::move(hook); // a hook that exits itself must not run again
        hook = nullptr;
        status = run(status);
    }
    std::cout.flush();
    std::cerr.flush();
    std::exit(status);
}
