// Ending the program through the exit handlers, or handing the exit to a caller that asked.
#include "util/ProgramExit.h"

#include <cstdlib>
#include <iostream>

namespace {
thread_local bool exitsThrow = false;
} // namespace

void exitProgram(int status) {
    std::cout.flush();
    std::cerr.flush();
    if (exitsThrow) throw ProgramExitRequest{status};
    std::exit(status);
}

FatalExitsThrow::FatalExitsThrow() : previous(exitsThrow) {
    exitsThrow = true;
}

FatalExitsThrow::~FatalExitsThrow() {
    exitsThrow = previous;
}
