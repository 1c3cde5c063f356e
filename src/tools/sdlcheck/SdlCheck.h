// sdlcheck: reads an input file of the system with the system's own reader, without a window,
// and says what was read and whether the reader accepted it.
#pragma once

// The whole program; returns its exit status: 0 when every file was accepted, 1 when one was
// not, 2 for a usage error.
int runSdlCheck(int argc, const char* const* argv);
