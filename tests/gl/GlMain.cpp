// Entry of the window tests: one GLUT window for the whole process, then the tests.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

#include "gl/GlTestApp.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

// Last: Xlib defines macros (None, Bool, Status) that would clash with names above.
#include <X11/Xlib.h>

namespace {

GlTestApp* theTestApp = nullptr;

void displayFunc() {
    theTestApp->renderFrame();
}
void reshapeFunc(int width, int height) {
    theTestApp->reshape(width, height);
}

void destroyTestApp() {
    delete theTestApp;
    theTestApp = nullptr;
#ifdef __SANITIZE_ADDRESS__
    // Our leaks are looked for now: once the GL libraries' exit handlers have run, the driver's
    // allocations look leaked too, from a library the report cannot name.
    __lsan_do_leak_check();
#endif
}

bool onCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

} // namespace

GlTestApp::GlTestApp() : SceneViewerApp(SCENE_FILE) {}

void GlTestApp::display() {
    displayedEyes.push_back(getEye());
    SceneViewerApp::display();
}

void GlTestApp::restart() {
    windowWidth = glutGet(GLUT_WINDOW_WIDTH);
    windowHeight = glutGet(GLUT_WINDOW_HEIGHT);
    fullScreen = false;
    antiAliasingOff();
    setInitialState();
    displayedEyes.clear();
    redisplayRequests = 0;
    tracedRays = 0;
    tracedPaths.clear();
    setThreads(1);
}

GlTestApp& glTestApp() {
    return *theTestApp;
}

void processGlutEvents(int rounds) {
    for (int i = 0; i < rounds; ++i) glutMainLoopEvent();
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests happens at build time, where there may be no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    // A server that is resetting after its previous last client left refuses for a moment.
    Display* display = nullptr;
    for (int attempt = 0; attempt < 20 && !display; ++attempt) {
        if (attempt > 0) usleep(100000);
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        if (onCi()) {
            std::cerr << "gl tests: no X display can be opened, and CI=true: failing." << std::endl;
            return 1;
        }
        std::cerr << "gl tests: no X display can be opened: skipped." << std::endl;
        return 77;
    }

    // A death test's child starts afresh and opens its own window, instead of sharing the
    // parent's connection to the X server.
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    // Mesa's software renderer rasterises on the calling thread and keeps no shader-cache
    // thread: a one-thread process is quicker under a loaded machine, and the leak checker's
    // stop of all threads cannot meet a thread that is still starting. Settings given
    // from outside win.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);

    theTestApp = new GlTestApp;
    theTestApp->initWindow(0, 0, 320, 240, "sdlview gl tests", true, true);
    theTestApp->setDisplayFunc(displayFunc);
    theTestApp->setReshapeFunc(reshapeFunc);
    // On any exit, also a death test's: registered after the window, so it runs before the
    // exit handlers of the GL libraries.
    std::atexit(destroyTestApp);
    processGlutEvents();
    // Closed only now: an X server resets when its last client leaves, and a connection
    // attempted during the reset fails.
    XCloseDisplay(display);
    const int status = RUN_ALL_TESTS();
    return status;
}
