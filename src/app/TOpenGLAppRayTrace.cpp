// The ray-tracing driver's entry; interim: the tracing driver replaces this file.
#include <iostream>

#include "app/TOpenGLApp.h"

void TOpenGLApp::rayTraceScene(int, int, int, double, int, bool, double, bool, double, bool, double,
                               bool, double) {
    if (accumAntiAliasing) {
        std::cout << "TOpenGLApp::rayTraceScene() -> OpenGL's own anti-aliasing must be disabled."
                  << std::endl;
        return;
    }
}
