// The application frame: GLUT window and events, frame presentation, keys, snapshots, scene.
#include "app/TOpenGLApp.h"

#include "math/ScalarFunctions.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include "app/GLObjectPainter.h"
#include "app/PixmapScreen.h"
#include "app/SceneDrawing.h"
#include "image/RGBApixmap.h"
#include "math/Random.h"
#include "util/NumberText.h"
#include "util/ProgramExit.h"

// Needs no window or OpenGL context, so an application object can exist before initWindow;
// everything that touches GLUT waits until then.
TOpenGLApp::TOpenGLApp() {
    seedRandomFromClock();
}

TOpenGLApp::~TOpenGLApp() = default;

void TOpenGLApp::init() {}

// The picture of an application that does not override display: two lines on blue, drawn in the
// world window that setInitialState sets up.
void TOpenGLApp::display() {
    setBackgroundColour(BLUE);
    clearWindow();
    setColour(WHITE);
    drawLine(0, 0, windowWidth, windowHeight);
    drawLine(0, windowWidth, windowHeight, 0);
}

void TOpenGLApp::mouse(int, int, int, int) {}
void TOpenGLApp::motion(int, int) {}
void TOpenGLApp::passiveMotion(int, int) {}

// Order matters here: the buffer flags go first because the display mode is built from them, and
// setInitialState comes last because its OpenGL calls need the context that glutCreateWindow makes
// current.
void TOpenGLApp::initWindow(int x, int y, int width, int height, const std::string& windowTitle,
                            bool doubleBuffer, bool depthBuffer) {
    // GLUT refuses a second initialisation; a second window needs none.
    static bool glutReady = false;
    if (!glutReady) {
        // glutInit wants a writable argc and argv like those of main, hence the char arrays and
        // the closing null pointer instead of a string literal.
        static char programName[] = "sdlview";
        static char* argv[] = {programName, nullptr};
        int argc = 1;
        glutInit(&argc, argv);
        glutReady = true;
    }
    doubleBuffered = doubleBuffer;
    depthBuffered = depthBuffer;
    antiAliasingOff();
    // The accumulation buffer is requested even with anti-aliasing off, because the pixel format
    // is fixed once the window exists and the E key can turn anti-aliasing on later.
    glutInitDisplayMode(GLUT_RGBA | GLUT_ACCUM | (doubleBuffered ? GLUT_DOUBLE : GLUT_SINGLE) |
                        (depthBuffered ? GLUT_DEPTH : 0));
    windowX = x;
    windowY = y;
    // With -1 on a 1920 by 1080 screen the window becomes 1913 by 1020.
    windowWidth = width == -1 ? glutGet(GLUT_SCREEN_WIDTH) - 7 : width;
    windowHeight = height == -1 ? glutGet(GLUT_SCREEN_HEIGHT) - 60 : height;
    title = windowTitle;
    fullScreen = false;
    glutInitWindowPosition(windowX, windowY);
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow(title.c_str());
    setInitialState();
}

// Puts steps, modes, pen, path and snapshot numbering back to their starting values, so a second
// initWindow does not inherit what the keys changed in the first window.
void TOpenGLApp::setInitialState() {
    if (depthBuffered) {
        glEnable(GL_DEPTH_TEST);
        // Scaling in the model-view matrix also stretches normals; OpenGL has to bring them back
        // to unit length or scaled objects would be lit with the wrong brightness.
        glEnable(GL_NORMALIZE);
    }
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    textureLinear = true;
    textureDecal = false;
    // The arguments are left, top, right, bottom, so one world unit is one pixel, the origin is
    // the lower left corner and y grows upward, unlike the mouse coordinates GLUT reports, which
    // count down from the top.
    setWindow(0, windowHeight, windowWidth, 0);
    setViewport(0, windowHeight, windowWidth, 0);
    penPosition = Point3D(0, 0, 0);
    penAngle = 0;
    setSlideStep(10);
    setRotationStep(5);
    setViewAngleStep(5);
    setAspectStep(0.1);
    setPathStep(10);
    continuousOff();
    flyOff();
    bankingOn();
    cameraPath.clear();
    snapshotCount = 0;
    for (Ray& r : sampleRays) r.reset();
    // Virtual, and last on purpose: a derived class sees a complete default state and whatever it
    // sets here is not overwritten.
    init();
}

// GLUT callbacks are plain functions without an object pointer, so the caller supplies one that
// forwards to its application object. GLUT attaches this and the other callbacks below, except the
// idle one, to the current window, so call them after initWindow.
void TOpenGLApp::setDisplayFunc(void (*func)()) {
    glutDisplayFunc(func);
}
void TOpenGLApp::setReshapeFunc(void (*func)(int, int)) {
    glutReshapeFunc(func);
}
void TOpenGLApp::setKeyboardFunc(void (*func)(unsigned char, int, int)) {
    glutKeyboardFunc(func);
}
void TOpenGLApp::setSpecialFunc(void (*func)(int, int, int)) {
    glutSpecialFunc(func);
}
void TOpenGLApp::setMouseFunc(void (*func)(int, int, int, int)) {
    glutMouseFunc(func);
}
void TOpenGLApp::setMotionFunc(void (*func)(int, int)) {
    glutMotionFunc(func);
}
void TOpenGLApp::setPassiveMotionFunc(void (*func)(int, int)) {
    glutPassiveMotionFunc(func);
}
// The idle callback belongs to the whole program, not to one window, and a null pointer turns it
// off.
void TOpenGLApp::setIdleFunc(void (*func)()) {
    glutIdleFunc(func);
}

void TOpenGLApp::mainLoop() {
    glutMainLoop();
    // Only reached when GLUT was told to return on closing the window.
    exitProgram(0);
}

// Draws one frame and shows it. With anti-aliasing on, display runs once for each jitter offset
// and the accumulation buffer averages the results, so a frame costs that many full drawings.
void TOpenGLApp::renderFrame() {
    if (accumAntiAliasing) {
        glClear(GL_ACCUM_BUFFER_BIT);
        // Each drawing counts equally and the weights add up to 1, which keeps the brightness:
        // with four offsets each adds a quarter.
        const float weight = 1.0f / float(jitterCount);
        // The slides are relative and not undone: each table adds up to (0, 0).
        for (int i = 0; i < jitterCount && i < jitter.size(); ++i) {
            slide(jitter.jitterX(i) * jitterScale, jitter.jitterY(i) * jitterScale, 0);
            display();
            glAccum(GL_ACCUM, weight);
        }
        // Writes the average back into the colour buffer; this has to come before present, which
        // copies and shows that buffer.
        glAccum(GL_RETURN, 1.0f);
    } else {
        display();
    }
    present();
}

// The single-buffered branch keeps no copy, which is why saveSnapshot has a second way of getting
// its pixels.
void TOpenGLApp::present() {
    if (!doubleBuffered) {
        glFlush();
        return;
    }
    // A swap leaves the back buffer undefined, and where the front buffer is not the window
    // itself (software renderers) reading it does not give the picture either; so the picture
    // is kept while it is still in the buffer it was drawn into.
    GLint readBuffer = GL_BACK, drawBuffer = GL_BACK;
    // Drawing and reading use separately selected buffers. Reading is pointed at the buffer just
    // drawn into for the copy, then put back, so the caller's selection survives.
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glReadBuffer(GLenum(drawBuffer));
    copyFromScreen(presentedFrame, 0, 0, windowWidth, windowHeight);
    glReadBuffer(GLenum(readBuffer));
    glutSwapBuffers();
}

// Only marks the window; the display callback runs later from the main loop. A caller may
// therefore go on changing state after this call and the next picture still shows it.
void TOpenGLApp::postRedisplay() {
    ++redisplayRequests;
    glutPostRedisplay();
}

void TOpenGLApp::saveSnapshot(const std::string& fileName) {
    // Zero rows means that no picture has been presented yet.
    if (doubleBuffered && presentedFrame.getNumRows() > 0) {
        presentedFrame.writeToBMPFile(fileName);
        return;
    }
    // Single-buffered, or nothing presented yet: what is on screen is the front buffer.
    GLint readBuffer = GL_FRONT;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(GL_FRONT);
    RGBApixmap pixmap;
    copyFromScreen(pixmap, 0, 0, windowWidth, windowHeight);
    glReadBuffer(GLenum(readBuffer));
    pixmap.writeToBMPFile(fileName);
}

// Fills the scene and nothing else; its lights and camera take effect through applySceneLights and
// applySceneCamera.
void TOpenGLApp::readScene(const std::string& fileName) {
    scene.readFromFile(fileName);
}
void TOpenGLApp::applySceneLights() {
    ::applyLightsAndFog(scene);
}
void TOpenGLApp::drawScene() {
    ::drawObjects(scene, depthBuffered, glPainter());
}

// The level picks the number of drawings per frame, from 3 at level 1 to 66 at level 6; any other
// level gives 2. The scale multiplies the table's offsets before they reach slide, so it sets how
// far the camera shifts between drawings.
void TOpenGLApp::setAntiAliasing(double scale, int level) {
    jitterScale = scale;
    switch (level) {
    case 1:
        jitterCount = 3;
        break;
    case 2:
        jitterCount = 4;
        break;
    case 3:
        jitterCount = 8;
        break;
    case 4:
        jitterCount = 15;
        break;
    case 5:
        jitterCount = 24;
        break;
    case 6:
        jitterCount = 66;
        break;
    default:
        jitterCount = 2;
        break;
    }
    jitter = JitterTable(jitterCount);
    accumAntiAliasing = true;
}

// Clears only the flag that renderFrame tests; the table and the scale stay until the next
// setAntiAliasing.
void TOpenGLApp::antiAliasingOff() {
    accumAntiAliasing = false;
}

// Fits the largest viewport with the world window's aspect ratio into the new window, starting at
// the lower left corner. With worldAspect 2 a 400 by 400 window gets a viewport of 400 by 200;
// with worldAspect 1 a 600 by 300 window gets 300 by 300.
void TOpenGLApp::reshape(int width, int height) {
    const double R = double(width) / double(height);
    // Stored before the viewport is set, since present and saveSnapshot copy this many pixels.
    windowWidth = width;
    windowHeight = height;
    if (worldAspect > R)
        setViewport(0, truncToInt(width / worldAspect), width, 0);
    else
        setViewport(0, height, truncToInt(height * worldAspect), 0);
}

// Every key asks for a redraw unless its case clears redisplayAfterKey; keys without a case of
// their own redraw too.
void TOpenGLApp::keyboard(unsigned char key, int, int) {
    redisplayAfterKey = true;
    // Continuous mode cannot be switched while flying, where idle would ignore it anyway.
    if (!fly) {
        if (key == 'c') continuousOff();
        if (key == 'C') continuousOn();
    }
    // A reference to the live camera, not a copy. The new values are worked out before setShape
    // runs because it takes them by value.
    const Camera& c = camera;
    switch (key) {
    case 27:
        // No break is needed, as exitProgram does not return.
        exitProgram(0);
    case 'v':
        setShape(c.viewAngle - viewAngleStep, c.aspectRatio, c.nearDist, c.farDist);
        break;
    case 'V':
        setShape(c.viewAngle + viewAngleStep, c.aspectRatio, c.nearDist, c.farDist);
        break;
    case 'a':
        setShape(c.viewAngle, c.aspectRatio - aspectStep, c.nearDist, c.farDist);
        break;
    case 'A':
        setShape(c.viewAngle, c.aspectRatio + aspectStep, c.nearDist, c.farDist);
        break;
    case 'n': {
        double nearD = c.nearDist - slideStep;
        // A perspective needs a near distance above zero. From 5 with a step of 10 the result
        // would be -5, so it becomes 0.001.
        if (nearD < 0.001) nearD = 0.001;
        setShape(c.viewAngle, c.aspectRatio, nearD, c.farDist);
        break;
    }
    case 'N':
        setShape(c.viewAngle, c.aspectRatio, c.nearDist + slideStep, c.farDist);
        break;
    case 'f': {
        // A step that would bring far in front of near gives twice near instead. With near 1 and a
        // step of 10, far goes from 15 to 5, and then to 2 rather than -5.
        const double farD =
            c.nearDist <= c.farDist - slideStep ? c.farDist - slideStep : 2 * c.nearDist;
        setShape(c.viewAngle, c.aspectRatio, c.nearDist, farD);
        break;
    }
    case 'F':
        setShape(c.viewAngle, c.aspectRatio, c.nearDist, c.farDist + slideStep);
        break;
    case 'l':
        lightingOff();
        break;
    case 'L':
        lightingOn();
        break;
    case 's':
        flatShading();
        break;
    case 'S':
        smoothShading();
        break;
    case 'e':
        antiAliasingOff();
        break;
    case 'E':
        setAntiAliasing(0.4, 2);
        break;
    case 'm':
        flyOff();
        break;
    case 'M':
        flyOn();
        break;
    case 'z':
        // The slide step also drives the near and far keys and the flying speed, so z and Z change
        // those as well. The picture itself stays the same, hence no redraw.
        setSlideStep(slideStep / 2);
        setRotationStep(rotationStep / 2);
        redisplayAfterKey = false;
        break;
    case 'Z':
        setSlideStep(slideStep * 2);
        setRotationStep(rotationStep * 2);
        redisplayAfterKey = false;
        break;
    case 'y':
        bankingOff();
        redisplayAfterKey = false;
        break;
    case 'Y':
        bankingOn();
        redisplayAfterKey = false;
        break;
    case 'X':
        // Without this test a second X would save the full-screen size over the geometry that x
        // has to restore.
        if (!fullScreen) {
            savedGeometry = {windowX, windowY, windowWidth, windowHeight};
            fullScreen = true;
            glutFullScreen();
            // The request after the switch follows as well, so a change of screen mode counts
            // twice in redisplayRequests although GLUT draws once.
            postRedisplay();
        }
        break;
    case 'x':
        if (fullScreen) {
            fullScreen = false;
            windowX = savedGeometry[0];
            windowY = savedGeometry[1];
            windowWidth = savedGeometry[2];
            windowHeight = savedGeometry[3];
            glutPositionWindow(windowX, windowY);
            glutReshapeWindow(windowWidth, windowHeight);
            postRedisplay();
        }
        break;
    case 'T':
    case 't':
        saveSnapshot("snapshot" + doubleToString(snapshotCount) + ".bmp");
        ++snapshotCount;
        redisplayAfterKey = false;
        break;
    default:
        break;
    }
    if (redisplayAfterKey) postRedisplay();
}

// Shared by special, for a key press, and idle, for repeating it. The eye motions go along the
// world axes and keep the look point, so the view turns towards it: with a step of 10, EyeXPlus
// takes an eye at (0, 0, 5) to (10, 0, 5). The slides go along the camera's own axes.
void TOpenGLApp::applyMotion(CameraMotion m) {
    const double r = rotationStep, s = slideStep;
    const Point3D e = camera.eye;
    switch (m) {
    case CameraMotion::None:
        break;
    case CameraMotion::EyeXMinus:
        setCamera(Point3D(e.x - s, e.y, e.z), getLook(), getUp());
        break;
    case CameraMotion::EyeXPlus:
        setCamera(Point3D(e.x + s, e.y, e.z), getLook(), getUp());
        break;
    case CameraMotion::EyeYMinus:
        setCamera(Point3D(e.x, e.y - s, e.z), getLook(), getUp());
        break;
    case CameraMotion::EyeYPlus:
        setCamera(Point3D(e.x, e.y + s, e.z), getLook(), getUp());
        break;
    case CameraMotion::EyeZMinus:
        setCamera(Point3D(e.x, e.y, e.z - s), getLook(), getUp());
        break;
    case CameraMotion::EyeZPlus:
        setCamera(Point3D(e.x, e.y, e.z + s), getLook(), getUp());
        break;
    case CameraMotion::SlideUMinus:
        slide(-s, 0, 0);
        break;
    case CameraMotion::SlideUPlus:
        slide(s, 0, 0);
        break;
    case CameraMotion::SlideVMinus:
        slide(0, -s, 0);
        break;
    case CameraMotion::SlideVPlus:
        slide(0, s, 0);
        break;
    case CameraMotion::SlideNMinus:
        slide(0, 0, -s);
        break;
    case CameraMotion::SlideNPlus:
        slide(0, 0, s);
        break;
    case CameraMotion::RollLeft:
        roll(-r);
        break;
    case CameraMotion::RollRight:
        roll(r);
        break;
    case CameraMotion::PitchUp:
        pitch(r);
        break;
    case CameraMotion::PitchDown:
        pitch(-r);
        break;
    case CameraMotion::YawLeft:
        yaw(-r);
        // With banking on, a yaw also rolls by the same angle to the same side, as an aircraft
        // leans into a turn.
        if (bankOnYaw) roll(-r);
        break;
    case CameraMotion::YawRight:
        yaw(r);
        if (bankOnYaw) roll(r);
        break;
    }
}

void TOpenGLApp::special(int key, int, int) {
    // freeglut reports modifier keys pressed alone; they are no command and need no redraw.
    if (key >= GLUT_KEY_SHIFT_L && key <= GLUT_KEY_ALT_R) return;
#ifdef GLUT_KEY_SUPER_R
    if (key == GLUT_KEY_SUPER_L || key == GLUT_KEY_SUPER_R) return;
#endif
    CameraMotion m = CameraMotion::None;
    switch (key) {
    case GLUT_KEY_LEFT:
        m = CameraMotion::YawLeft;
        break;
    case GLUT_KEY_RIGHT:
        m = CameraMotion::YawRight;
        break;
    case GLUT_KEY_UP:
        m = CameraMotion::PitchUp;
        break;
    case GLUT_KEY_DOWN:
        m = CameraMotion::PitchDown;
        break;
    case GLUT_KEY_PAGE_UP:
        m = CameraMotion::RollLeft;
        break;
    case GLUT_KEY_PAGE_DOWN:
        m = CameraMotion::RollRight;
        break;
    default:
        break;
    }
    // The function keys are left out while flying; the arrow and page keys still steer.
    if (m == CameraMotion::None && !fly) {
        switch (key) {
        case GLUT_KEY_F1:
            m = CameraMotion::EyeXMinus;
            break;
        case GLUT_KEY_F2:
            m = CameraMotion::EyeXPlus;
            break;
        case GLUT_KEY_F3:
            m = CameraMotion::EyeYMinus;
            break;
        case GLUT_KEY_F4:
            m = CameraMotion::EyeYPlus;
            break;
        case GLUT_KEY_F5:
            m = CameraMotion::EyeZMinus;
            break;
        case GLUT_KEY_F6:
            m = CameraMotion::EyeZPlus;
            break;
        case GLUT_KEY_F7:
            m = CameraMotion::SlideUMinus;
            break;
        case GLUT_KEY_F8:
            m = CameraMotion::SlideUPlus;
            break;
        case GLUT_KEY_F9:
            m = CameraMotion::SlideVMinus;
            break;
        case GLUT_KEY_F10:
            m = CameraMotion::SlideVPlus;
            break;
        case GLUT_KEY_F11:
            m = CameraMotion::SlideNMinus;
            break;
        case GLUT_KEY_F12:
            m = CameraMotion::SlideNPlus;
            break;
        default:
            break;
        }
    }
    // Only a real motion is remembered, so an unassigned key does not stop what continuous mode
    // repeats.
    if (m != CameraMotion::None) {
        applyMotion(m);
        lastMotion = m;
    }
    postRedisplay();
}

// Flying wins over continuous mode. Either one moves the camera a full step per idle call, so the
// speed depends on how often GLUT calls it. With neither active, no redraw is requested.
void TOpenGLApp::idle() {
    if (fly) {
        slide(0, 0, -slideStep);
        postRedisplay();
    } else if (continuous && lastMotion != CameraMotion::None) {
        // Repeats the last motion key, even one pressed before continuous mode was switched on.
        applyMotion(lastMotion);
        postRedisplay();
    }
}
