// Program entry of the viewer: one SceneViewerApp, its window, the GLUT callbacks, the main loop.
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/SceneViewerApp.h"
#include "app/ViewerCommandLine.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

TOpenGLApp* theApp = nullptr;

// Also runs when ESC ends the program from inside a callback.
void destroyApp() {
    TOpenGLApp* app = theApp;
    theApp = nullptr;
    delete app;
}

#ifdef __SANITIZE_ADDRESS__
// Sanitizer builds look for our leaks before the GL libraries' own exit handlers run: after
// those, the driver's allocations look leaked too, from a library the report cannot name.
void destroyAppAndCheckLeaks() {
    destroyApp();
    __lsan_do_leak_check();
}
#endif

void displayFunc() {
    theApp->renderFrame();
}
void reshapeFunc(int width, int height) {
    theApp->reshape(width, height);
}
void keyboardFunc(unsigned char key, int x, int y) {
    theApp->keyboard(key, x, y);
}
void specialFunc(int key, int x, int y) {
    theApp->special(key, x, y);
}
void mouseFunc(int button, int state, int x, int y) {
    theApp->mouse(button, state, x, y);
}
void motionFunc(int x, int y) {
    theApp->motion(x, y);
}
void idleFunc() {
    theApp->idle();
}

} // namespace

int main(int argc, char** argv) {
    std::atexit(destroyApp);
    ViewerCommandLine line;
    switch (parseViewerCommandLine(argc, argv, line, std::cout, std::cerr)) {
    case ViewerStart::Help:
        return 0;
    case ViewerStart::Error:
        return 2;
    case ViewerStart::Run:
        break;
    }
    theApp = new SceneViewerApp(line.sceneFile, line.threads, line.watch);
    theApp->initWindow(0, 0, 320, 240, "Viewing an SDL-scene", true, true);
#ifdef __SANITIZE_ADDRESS__
    std::atexit(destroyAppAndCheckLeaks); // runs before the handlers the window set up
#endif
    theApp->setDisplayFunc(displayFunc);
    theApp->setReshapeFunc(reshapeFunc);
    theApp->setKeyboardFunc(keyboardFunc);
    theApp->setSpecialFunc(specialFunc);
    theApp->setMouseFunc(mouseFunc);
    theApp->setMotionFunc(motionFunc);
    theApp->setIdleFunc(idleFunc);
    theApp->mainLoop();
}
