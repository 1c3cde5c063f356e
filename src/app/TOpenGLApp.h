// The GLUT application frame: window, frame presentation, camera and keys, drawing helpers,
// accumulation-buffer anti-aliasing, the scene and the ray-tracing driver.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/JitterTable.h"
#include "image/RGBApixmap.h"
#include "math/ColorRGB.h"
#include "math/Point2D.h"
#include "math/Point3D.h"
#include "math/Ray.h"
#include "math/Rect2D.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"
#include "scene/PathSegment.h"
#include "scene/Scene.h"
#include "trace/BlockTracer.h"
#include "trace/Camera.h"
#include "trace/CameraPath.h"
#include "trace/TraceOptions.h"

class TerrainMap;

// The camera motions of the arrow, page and function keys, remembered for continuous mode.
enum class CameraMotion {
    None,
    EyeXMinus,
    EyeXPlus,
    EyeYMinus,
    EyeYPlus,
    EyeZMinus,
    EyeZPlus,
    SlideUMinus,
    SlideUPlus,
    SlideVMinus,
    SlideVPlus,
    SlideNMinus,
    SlideNPlus,
    RollLeft,
    RollRight,
    PitchUp,
    PitchDown,
    YawLeft,
    YawRight
};

class TOpenGLApp {
public:
    TOpenGLApp();
    virtual ~TOpenGLApp();
    TOpenGLApp(const TOpenGLApp&) = delete;
    TOpenGLApp& operator=(const TOpenGLApp&) = delete;

    // --- the ten virtual operations, in this order ---
    virtual void init();
    virtual void display();
    virtual void reshape(int width, int height);
    virtual void keyboard(unsigned char key, int x, int y);
    virtual void special(int key, int x, int y);
    virtual void mouse(int button, int state, int x, int y);
    virtual void motion(int x, int y);
    virtual void passiveMotion(int x, int y);
    virtual void idle();

    // --- window, events, frames ---
    // A width or height of -1 takes the screen's width minus 7 or height minus 60. Ends with
    // init().
    void initWindow(int x, int y, int width, int height, const std::string& title,
                    bool doubleBuffered, bool depthBuffered);
    void setDisplayFunc(void (*func)());
    void setReshapeFunc(void (*func)(int, int));
    void setKeyboardFunc(void (*func)(unsigned char, int, int));
    void setSpecialFunc(void (*func)(int, int, int));
    void setMouseFunc(void (*func)(int, int, int, int));
    void setMotionFunc(void (*func)(int, int));
    void setPassiveMotionFunc(void (*func)(int, int));
    void setIdleFunc(void (*func)());
    [[noreturn]] void mainLoop();
    void renderFrame();
    // Swaps buffers (keeping a copy of the picture for snapshots) or flushes. Everything that
    // shows a picture goes through here.
    void present();
    void postRedisplay();
    int getWindowWidth() const { return windowWidth; }
    int getWindowHeight() const { return windowHeight; }
    // Writes what the window shows: with double buffering the picture of the last present().
    void saveSnapshot(const std::string& fileName);
    void readScene(const std::string& fileName);
    void applySceneLights();
    void drawScene();
    void setAntiAliasing(double scale, int level);
    void antiAliasingOff();
    // Traces the scene over the window; the report names the rays, and the paths recorded are
    // drawn over the picture. With a plan, worker threads trace the blocks.
    void rayTraceScene(const TraceOptions& options, const ParallelPlan* plan = nullptr);
    // What the last ray-trace run counted and recorded.
    std::uint64_t getRayCount() const { return tracedRays; }
    const std::vector<PathSegment>& getTracedPaths() const { return tracedPaths; }

    // --- camera and projection ---
    void setCamera(const Point3D& eye, const Point3D& look, const Vector3D& up);
    void setModelViewMatrix();
    void slide(double du, double dv, double dn);
    void roll(double angle);
    void pitch(double angle);
    void yaw(double angle);
    void setShape(double viewAngle, double aspect, double nearDist, double farDist);
    void setFrustum(double left, double top, double right, double bottom, double nearDist,
                    double farDist);
    // These two leave the projection matrix selected.
    void setOblique(const Vector3D& d, double left, double top, double right, double bottom,
                    double nearDist, double farDist);
    void setParallel(double left, double top, double right, double bottom, double nearDist,
                     double farDist);
    const Camera& getCamera() const { return camera; }
    Point3D getEye() const { return camera.eye; }
    Point3D getLook() const { return camera.look; }
    Vector3D getUp() const { return camera.up; }
    double getViewAngle() const { return camera.viewAngle; }
    double getAspectRatio() const { return camera.aspectRatio; }
    double getNearDist() const { return camera.nearDist; }
    double getFarDist() const { return camera.farDist; }
    double getShapeLeft() const { return camera.shapeWindow.left; }
    double getShapeTop() const { return camera.shapeWindow.top; }
    double getSlideStep() const { return slideStep; }
    double getViewAngleStep() const { return viewAngleStep; }
    // Negative steps are stored as 0.
    void setSlideStep(double value);
    void setRotationStep(double value);
    void setViewAngleStep(double value);
    void setAspectStep(double value);
    void setPathStep(double value);
    void continuousOn();
    void continuousOff();
    void flyOn();
    void flyOff();
    void bankingOn();
    void bankingOff();
    void loadCameraPath(const std::string& fileName);
    bool followCameraPath();
    void applySceneCamera();
    void setWindow(double left, double top, double right, double bottom);
    void setViewport(int left, int top, int right, int bottom);
    Rect2D getWorldWindow() const { return worldWindow; }
    double getWorldAspect() const { return worldAspect; }
    Rect2D getViewport() const { return viewport; }

    // --- colours, clearing, shading, materials ---
    void setBackgroundColour(const ColorRGB& c);
    void setBackgroundRGBA(double r, double g, double b, double a);
    void clearWindow();
    void setColour(const ColorRGB& c);
    void flatShading();
    void smoothShading();
    // Shininess is clamped to OpenGL's range [0, 128].
    void setMaterial(const ColorRGB& ambient, const ColorRGB& diffuse, const ColorRGB& specular,
                     double shininess);
    void setEmission(const ColorRGB& c);
    void clearEmission();
    // What follows shows exactly c, with lighting on or off.
    void setColourAndEmission(const ColorRGB& c);
    void setMaterialBlackPlastic();
    void setMaterialBrass();
    void setMaterialBronze();
    void setMaterialChrome();
    void setMaterialCopper();
    void setMaterialGold();
    void setMaterialPewter();
    void setMaterialSilver();
    void setMaterialPolishedSilver();

    // --- lighting, fog, capabilities; a light is GL_LIGHT0 + i ---
    void setGlobalAmbient(const ColorRGB& c);
    void localViewerOn();
    void localViewerOff();
    void lightingOn();
    void lightingOff();
    void enableCap(unsigned cap);
    void disableCap(unsigned cap);
    void setLightPosition(unsigned light, const Point3D& p);
    void setLightDirection(unsigned light, const Vector3D& d);
    void setLightColours(unsigned light, const ColorRGB& ambient, const ColorRGB& diffuse,
                         const ColorRGB& specular);
    void setSpotlight(unsigned light, const Vector3D& direction, double cutoff, double exponent);
    void setAttenuation(unsigned light, double constant, double linear, double quadratic);
    void resetAttenuation(unsigned light);
    void setLinearFog(const ColorRGB& colour, double start, double end);
    void setExpFog(const ColorRGB& colour, double density);
    void fogOff();

    // --- textures ---
    unsigned newTextureName();
    void textureLinearOn() { textureLinear = true; }
    void textureLinearOff() { textureLinear = false; }
    void textureDecalOn() { textureDecal = true; }
    void textureDecalOff() { textureDecal = false; }
    void drawTexturedQuad(const RGBApixmap& pixmap, const Point2D& t0, const Point2D& t1,
                          const Point2D& t2, const Point2D& t3, const Point3D& p0,
                          const Point3D& p1, const Point3D& p2, const Point3D& p3);

    // --- 2-D drawing with the pen (its x and y) and turtle steps ---
    void drawPoint(double x, double y);
    void drawPoint(const Point2D& p) { drawPoint(p.x, p.y); }
    void setPointSize(double size);
    void drawLine(double x1, double y1, double x2, double y2);
    void drawLine(const Point2D& p1, const Point2D& p2) { drawLine(p1.x, p1.y, p2.x, p2.y); }
    void moveTo(double x, double y);
    void moveTo(const Point2D& p) { moveTo(p.x, p.y); }
    void lineTo(double x, double y);
    void lineTo(const Point2D& p) { lineTo(p.x, p.y); }
    void moveRel(double dx, double dy);
    void lineRel(double dx, double dy);
    void turnTo(double angle) { penAngle = angle; }
    void turn(double angle) { penAngle += angle; }
    void forward(double distance, bool visible);
    void drawNGon(int n, double cx, double cy, double radius, double rotation);
    void drawNGon(int n, const Point2D& centre, double radius, double rotation) {
        drawNGon(n, centre.x, centre.y, radius, rotation);
    }
    void drawCircle(double cx, double cy, double radius);
    void drawCircle(const Point2D& centre, double radius) {
        drawCircle(centre.x, centre.y, radius);
    }
    // A count of polylines, then for each a count of points and the points "x y". A missing
    // file draws nothing; a file that ends early draws what it holds.
    void drawPolylineFile(const std::string& fileName);
    Point3D getPenPosition() const { return penPosition; }
    double getPenAngle() const { return penAngle; }

    // --- 3-D drawing with the pen ---
    void drawPoint3D(double x, double y, double z);
    void drawPoint3D(const Point3D& p) { drawPoint3D(p.x, p.y, p.z); }
    void drawLine3D(double x1, double y1, double z1, double x2, double y2, double z2);
    void drawLine3D(const Point3D& p1, const Point3D& p2) {
        drawLine3D(p1.x, p1.y, p1.z, p2.x, p2.y, p2.z);
    }
    void moveTo3D(double x, double y, double z);
    void moveTo3D(const Point3D& p) { moveTo3D(p.x, p.y, p.z); }
    void lineTo3D(double x, double y, double z);
    void lineTo3D(const Point3D& p) { lineTo3D(p.x, p.y, p.z); }
    void moveRel3D(double dx, double dy, double dz);
    void lineRel3D(double dx, double dy, double dz);

    // --- text: (x, y) in pixels from the window's top-left corner, y downward ---
    void drawText(int x, int y, const std::string& text, const ColorRGB& colour);

    // --- solid shapes at the origin of the current model-view coordinates ---
    void drawCube();
    void drawSphere();
    void drawCone();
    void drawTaperedCylinder(double topRadius);
    void drawCylinder();
    void drawTorus(double inner, double outer);
    void drawTeapot();
    void drawTetrahedron();
    void drawOctahedron();
    void drawDodecahedron();
    void drawIcosahedron();
    void drawAxes(double length, double radius);

    // --- terrain ---
    // Every grid square as two triangles coloured by colorAt, with the vertices' normals or one
    // Newell normal per triangle; textured: squares that have a texture as textured
    // quadrilaterals. wireFrame draws the outlines only. Lit or unlit, as OpenGL is set.
    void drawTerrain(const TerrainMap& terrain, bool vertexNormals, bool textured, bool wireFrame);

    // --- model-view steps ---
    void loadModelIdentity();
    void rotateModel(double angle, double x, double y, double z);
    void rotateModel2D(double angle);
    void translateModel(double dx, double dy, double dz);
    void translateModel(const Vector3D& d) { translateModel(d.x, d.y, d.z); }
    void translateModel2D(double dx, double dy);
    void translateModel2D(const Vector2D& d) { translateModel2D(d.x, d.y); }
    void scaleModel(double sx, double sy, double sz);
    void scaleModel2D(double sx, double sy);
    void pushModel();
    void popModel();

protected:
    // The state every initWindow gives the frame after the window exists, ending with init().
    void setInitialState();
    // One camera motion as its key does it, with the current steps.
    void applyMotion(CameraMotion motion);
    // The perspective of the camera's shape into OpenGL's projection matrix.
    void loadPerspective();
    // A run painted into the window as it grows, without the report or the paths: what it
    // counted, recorded and painted lands in tracedRays, tracedPaths and tracedPicture. False
    // (after the message) while accumulation anti-aliasing is on.
    bool traceIntoWindow(const TraceOptions& options, const ParallelPlan* plan);
    // Recorded paths (a run's, a pick's tree) as 3-D lines in the camera's view.
    void drawPaths(const std::vector<PathSegment>& paths);
    // A picture of the window's size drawn pixel for pixel over the whole window; the
    // camera's matrices stay.
    void drawPicture(const RGBApixmap& picture);

    bool redisplayAfterKey = false;
    int windowX = 0, windowY = 0;
    int windowWidth = 0, windowHeight = 0;
    std::array<int, 4> savedGeometry{}; // x, y, width, height before full screen
    std::string title;
    bool fullScreen = false;
    bool doubleBuffered = false;
    bool depthBuffered = false;
    bool accumAntiAliasing = false;
    double jitterScale = 0;
    int jitterCount = 0;
    JitterTable jitter;
    Rect2D worldWindow;
    double worldAspect = 1;
    Rect2D viewport;
    Point3D penPosition;
    double penAngle = 0;
    Scene scene;
    // The camera values live in a GL-free Camera so that the batch renderer can build the
    // same camera; the OpenGL matrices are loaded from it here.
    Camera camera;
    double slideStep = 0;
    double rotationStep = 0;
    double viewAngleStep = 0;
    double aspectStep = 0;
    double pathStep = 0;
    CameraPath cameraPath;
    bool continuous = false;
    bool fly = false;
    bool bankOnYaw = false;
    CameraMotion lastMotion = CameraMotion::None;
    bool textureLinear = true;
    bool textureDecal = false;
    int snapshotCount = 0;
    std::array<Ray, 9> sampleRays;
    std::uint64_t tracedRays = 0;
    std::vector<PathSegment> tracedPaths;
    RGBApixmap tracedPicture;  // what the last run painted, without anything drawn over it
    RGBApixmap presentedFrame; // the picture of the last present() when double-buffered
    // Redisplay requests made so far; GLUT coalesces them, tests count them.
    std::uint64_t redisplayRequests = 0;
};
