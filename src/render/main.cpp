// Program entry of the batch renderer.
#include "render/BatchRender.h"

int main(int argc, char** argv) { return runBatchRender(argc, argv); }
