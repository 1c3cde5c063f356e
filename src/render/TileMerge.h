// sdlrender merge: the tiles of a render assembled into its picture.
#pragma once

// sdlrender merge TILE... -o OUT [--quiet]; argv[0] is "merge". Returns the exit status: 0
// with the picture written, 1 with none (one last line saying why), 2 for usage errors.
int runTileMerge(int argc, const char* const* argv);
