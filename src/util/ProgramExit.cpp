// Ending the program through the exit handlers (or, when fuzzing, by an exception).
#include "util/ProgramExit.h"

#include <cstdlib>
#include <iostream>

void exitProgram(int status) {
    std::cout.flush();
    std::cerr.flush();
#ifdef SDLVIEW_EXIT_THROWS
    throw ProgramExitRequest{status};
#else
    std::exit(status);
#endif
}
