// Program entry of the viewer: one SceneViewerApp, its window, the GLUT callbacks, the main loop.
#include <cstdlib>
#include <string>

#include "app/SceneViewerApp.h"

namespace {

TOpenGLApp* theApp = nullptr;

// Also runs when ESC ends the program from inside a callback.
void destroyApp() {
    TOpenGLApp* app = theApp;
    theApp = nullptr;
    delete app;
}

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
void idleFunc() {
    theApp->idle();
}

} // namespace

int main(int argc, char** argv) {
    std::atexit(destroyApp);
    std::string sceneFileName = "scene.sdl";
    if (argc > 1) sceneFileName = argv[1];
    theApp = new SceneViewerApp(sceneFileName);
    theApp->initWindow(0, 0, 320, 240, "Viewing an SDL-scene", true, true);
    theApp->setDisplayFunc(displayFunc);
    theApp->setReshapeFunc(reshapeFunc);
    theApp->setKeyboardFunc(keyboardFunc);
    theApp->setSpecialFunc(specialFunc);
    theApp->setIdleFunc(idleFunc);
    theApp->mainLoop();
}
