// Ending the program through the exit handlers.
#include "util/ProgramExit.h"

#include <cstdlib>
#include <iostream>

void exitProgram(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::exit(status);
}
