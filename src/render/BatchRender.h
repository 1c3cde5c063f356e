// The batch renderer: the viewer's camera and ray-trace run without a window, into a file.
#pragma once

// The whole program; returns its exit status.
int runBatchRender(int argc, const char* const* argv);
