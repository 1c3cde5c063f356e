// Program entry of sdlcheck.
#include "tools/sdlcheck/SdlCheck.h"

int main(int argc, char** argv) {
    return runSdlCheck(argc, argv);
}
