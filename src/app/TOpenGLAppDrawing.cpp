// The frame's OpenGL conveniences: colours, materials, lights, fog, textures, pens, text, shapes.
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cmath>

#include "app/TOpenGLApp.h"
#include "image/RGBApixmap.h"
#include "math/ScalarFunctions.h"
#include "trace/PolylineFile.h"

// --- colours, clearing, shading, materials ---

void TOpenGLApp::setBackgroundColour(const ColorRGB& c) {
    glClearColor(float(c.r), float(c.g), float(c.b), 1.0f);
}

void TOpenGLApp::setBackgroundRGBA(double r, double g, double b, double a) {
    glClearColor(float(r), float(g), float(b), float(a));
}

void TOpenGLApp::clearWindow() {
    // The depth buffer is cleared only where depth buffering is in use; otherwise old depths would
    // hide parts of the next frame.
    glClear(depthBuffered ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
}

void TOpenGLApp::setColour(const ColorRGB& c) {
    glColor3d(c.r, c.g, c.b);
}
void TOpenGLApp::flatShading() {
    glShadeModel(GL_FLAT);
}
void TOpenGLApp::smoothShading() {
    glShadeModel(GL_SMOOTH);
}

void TOpenGLApp::setMaterial(const ColorRGB& ambient, const ColorRGB& diffuse,
                             const ColorRGB& specular, double shininess) {
    float f[4];
    ambient.getFloats(f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, f);
    diffuse.getFloats(f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, f);
    specular.getFloats(f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, f);
    // OpenGL ignores a value outside [0, 128] and keeps the previous one.
    if (shininess > 128) shininess = 128;
    // Written as a negation so that NaN, which fails every comparison, becomes 0 along with the
    // negative values.
    if (!(shininess >= 0)) shininess = 0;
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, float(shininess));
    // A new material starts without glow, so setEmission has to follow setMaterial, not precede
    // it.
    clearEmission();
}

void TOpenGLApp::setEmission(const ColorRGB& c) {
    float f[4];
    c.getFloats(f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, f);
}

void TOpenGLApp::clearEmission() {
    setEmission(BLACK);
}

// Shows the plain colour with lighting on or off: glColor serves the unlit case, while under
// lighting the black material reflects nothing and only the emission is left.
void TOpenGLApp::setColourAndEmission(const ColorRGB& c) {
    setColour(c);
    setMaterial(BLACK, BLACK, BLACK, 0);
    // Must come last, since setMaterial has just reset the emission to black.
    setEmission(c);
}

void TOpenGLApp::setMaterialBlackPlastic() {
    setMaterial({0, 0, 0}, {0.0001, 0.0001, 0.0001}, {0.5, 0.5, 0.5}, 32);
}
void TOpenGLApp::setMaterialBrass() {
    setMaterial({0.3294, 0.2235, 0.0275}, {0.7804, 0.5686, 0.1137}, {0.9922, 0.9412, 0.8078}, 27.9);
}
void TOpenGLApp::setMaterialBronze() {
    setMaterial({0.2125, 0.1275, 0.054}, {0.714, 0.4284, 0.1814}, {0.3935, 0.2179, 0.1667}, 25.6);
}
void TOpenGLApp::setMaterialChrome() {
    setMaterial({0.25, 0.25, 0.25}, {0.4, 0.4, 0.4}, {0.7746, 0.7746, 0.7746}, 76.8);
}
void TOpenGLApp::setMaterialCopper() {
    setMaterial({0.1913, 0.0735, 0.0225}, {0.7038, 0.2705, 0.0828}, {0.2568, 0.1376, 0.086}, 12.8);
}
void TOpenGLApp::setMaterialGold() {
    setMaterial({0.2473, 0.1995, 0.0745}, {0.7516, 0.6065, 0.2265}, {0.6283, 0.5556, 0.3661}, 51.2);
}
void TOpenGLApp::setMaterialPewter() {
    setMaterial({0.1059, 0.0588, 0.1137}, {0.4275, 0.4706, 0.5412}, {0.3333, 0.3333, 0.5216}, 9.8);
}
void TOpenGLApp::setMaterialSilver() {
    setMaterial({0.1923, 0.1923, 0.1923}, {0.5075, 0.5075, 0.5075}, {0.5083, 0.5083, 0.5083}, 51.2);
}
void TOpenGLApp::setMaterialPolishedSilver() {
    setMaterial({0.2313, 0.2313, 0.2313}, {0.2775, 0.2775, 0.2775}, {0.774, 0.774, 0.774}, 89.6);
}

// --- lighting, fog, capabilities ---

void TOpenGLApp::setGlobalAmbient(const ColorRGB& c) {
    float f[4];
    c.getFloats(f);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, f);
}

void TOpenGLApp::localViewerOn() {
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
}
void TOpenGLApp::localViewerOff() {
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
}
void TOpenGLApp::lightingOn() {
    glEnable(GL_LIGHTING);
}
void TOpenGLApp::lightingOff() {
    glDisable(GL_LIGHTING);
}
void TOpenGLApp::enableCap(unsigned cap) {
    glEnable(cap);
}
void TOpenGLApp::disableCap(unsigned cap) {
    glDisable(cap);
}

// OpenGL transforms the position by the model-view matrix current at this call and stores the
// result. For a light fixed in the scene, load the camera first and call this again after each
// camera change.
void TOpenGLApp::setLightPosition(unsigned light, const Point3D& p) {
    float f[4];
    p.getFloats(f);
    glLightfv(light, GL_POSITION, f);
}

// The vector d points from the scene towards the light, not along its rays. The model-view matrix
// turns it as it does a position, but translations have no effect on it.
void TOpenGLApp::setLightDirection(unsigned light, const Vector3D& d) {
    float f[4];
    d.getFloats(f);
    f[3] = 0; // at infinity: a directional light
    glLightfv(light, GL_POSITION, f);
}

void TOpenGLApp::setLightColours(unsigned light, const ColorRGB& ambient, const ColorRGB& diffuse,
                                 const ColorRGB& specular) {
    float f[4];
    ambient.getFloats(f);
    glLightfv(light, GL_AMBIENT, f);
    diffuse.getFloats(f);
    glLightfv(light, GL_DIFFUSE, f);
    specular.getFloats(f);
    glLightfv(light, GL_SPECULAR, f);
}

// The direction is turned by the current model-view matrix, so the camera has to be loaded first.
// OpenGL accepts a cutoff from 0 to 90 degrees, or 180 for no cone, and an exponent from 0 to 128;
// other values are refused and the old ones stay.
void TOpenGLApp::setSpotlight(unsigned light, const Vector3D& direction, double cutoff,
                              double exponent) {
    float f[4];
    direction.getFloats(f);
    glLightfv(light, GL_SPOT_DIRECTION, f);
    glLightf(light, GL_SPOT_CUTOFF, float(cutoff));
    glLightf(light, GL_SPOT_EXPONENT, float(exponent));
}

// The light is divided by constant + linear * d + quadratic * d * d at distance d. With 1, 0 and
// 0.25 a surface at distance 2 gets 1 / (1 + 1) = half of it. Directional lights are not
// attenuated.
void TOpenGLApp::setAttenuation(unsigned light, double constant, double linear, double quadratic) {
    glLightf(light, GL_CONSTANT_ATTENUATION, float(constant));
    glLightf(light, GL_LINEAR_ATTENUATION, float(linear));
    glLightf(light, GL_QUADRATIC_ATTENUATION, float(quadratic));
}

void TOpenGLApp::resetAttenuation(unsigned light) {
    // The divisor becomes 1 at every distance, which is OpenGL's initial state.
    setAttenuation(light, 1, 0, 0);
}

// The share of the object's own colour is (end - z) / (end - start), clamped to 0..1. From 10 to
// 50, a point at depth 20 keeps 30 / 40 = 0.75 and takes 0.25 of the fog. Equal start and end
// leave the result undefined.
void TOpenGLApp::setLinearFog(const ColorRGB& colour, double start, double end) {
    float f[4];
    colour.getFloats(f);
    glFogfv(GL_FOG_COLOR, f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, float(start));
    glFogf(GL_FOG_END, float(end));
    glEnable(GL_FOG);
}

// The object's colour keeps the share exp(-(density * z)^2): with density 0.1 at depth 10 that is
// exp(-1), about 0.37. A negative density is refused by OpenGL.
void TOpenGLApp::setExpFog(const ColorRGB& colour, double density) {
    float f[4];
    colour.getFloats(f);
    glFogfv(GL_FOG_COLOR, f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, float(density));
    glEnable(GL_FOG);
}

void TOpenGLApp::fogOff() {
    glDisable(GL_FOG);
}

// --- textures ---

unsigned TOpenGLApp::newTextureName() {
    // Stays 0 if OpenGL delivers no name; 0 is never a generated name but stands for the default
    // texture.
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

// The pixels are uploaded on every call, so changes to the pixmap show at once, at a cost that
// grows with its size. The pixmap should already carry a texture name: with 0 the upload goes to
// the default texture. Corners are given in order around the quad, each t matching the p of the
// same number.
void TOpenGLApp::drawTexturedQuad(const RGBApixmap& pixmap, const Point2D& t0, const Point2D& t1,
                                  const Point2D& t2, const Point2D& t3, const Point3D& p0,
                                  const Point3D& p1, const Point3D& p2, const Point3D& p3) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, pixmap.getTextureName());
    // Coordinates beyond 0..1 repeat the picture: running s from 0 to 3 puts three copies side by
    // side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, textureDecal ? GL_DECAL : GL_MODULATE);
    const GLint filter = textureLinear ? GL_LINEAR : GL_NEAREST;
    // OpenGL's initial minifying filter needs mipmaps. Only level 0 is uploaded, so without this
    // setting the texture would be incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixmap.getNumCols(), pixmap.getNumRows(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixmap.getPixels());
    const Vector3D normal = newellNormal(p0, p1, p2, p3);
    const Point2D* t[4] = {&t0, &t1, &t2, &t3};
    const Point3D* p[4] = {&p0, &p1, &p2, &p3};
    glBegin(GL_QUADS);
    glNormal3d(normal.x, normal.y, normal.z);
    for (int k = 0; k < 4; ++k) {
        // The texture coordinate has to precede its vertex, because glVertex takes whatever
        // coordinate is current.
        glTexCoord2d(t[k]->x, t[k]->y);
        glVertex3d(p[k]->x, p[k]->y, p[k]->z);
    }
    glEnd();
    // Texturing ends up off even if it was on before the call.
    glDisable(GL_TEXTURE_2D);
}

// --- 2-D drawing ---

void TOpenGLApp::drawPoint(double x, double y) {
    glBegin(GL_POINTS);
    glVertex2d(x, y);
    glEnd();
}

void TOpenGLApp::setPointSize(double size) {
    glPointSize(float(size));
}

void TOpenGLApp::drawLine(double x1, double y1, double x2, double y2) {
    glBegin(GL_LINES);
    glVertex2d(x1, y1);
    glVertex2d(x2, y2);
    glEnd();
}

// Only x and y change. The pen is shared with the 3-D calls, so its z stays for a later lineTo3D,
// while the 2-D lines themselves lie at z = 0.
void TOpenGLApp::moveTo(double x, double y) {
    penPosition.x = x;
    penPosition.y = y;
}

void TOpenGLApp::lineTo(double x, double y) {
    // The line must be drawn before the pen moves, as it starts at the old pen position.
    drawLine(penPosition.x, penPosition.y, x, y);
    moveTo(x, y);
}

void TOpenGLApp::moveRel(double dx, double dy) {
    moveTo(penPosition.x + dx, penPosition.y + dy);
}
void TOpenGLApp::lineRel(double dx, double dy) {
    lineTo(penPosition.x + dx, penPosition.y + dy);
}

// The angle is in degrees, counterclockwise from the x axis: at (1, 1) with penAngle 90, a
// distance of 2 leads to (1, 3). A negative distance goes backwards; the angle stays as it is.
void TOpenGLApp::forward(double distance, bool visible) {
    const double a = degToRad(penAngle);
    const double x = penPosition.x + distance * std::cos(a);
    const double y = penPosition.y + distance * std::sin(a);
    if (visible)
        lineTo(x, y);
    else
        moveTo(x, y);
}

// The first corner lies at the rotation angle, in degrees, and the n-th line returns to it and
// closes the outline. For n = 4, radius 1 and rotation 0 about the origin the pen visits (1, 0),
// (0, 1), (-1, 0), (0, -1) and (1, 0). Fewer than three corners draw nothing and leave the pen
// alone.
void TOpenGLApp::drawNGon(int n, double cx, double cy, double radius, double rotation) {
    if (n < 3) return;
    double a = degToRad(rotation);
    const double step = 2 * PI / n;
    moveTo(cx + radius * std::cos(a), cy + radius * std::sin(a));
    for (int i = 0; i < n; ++i) {
        a += step;
        lineTo(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
}

void TOpenGLApp::drawCircle(double cx, double cy, double radius) {
    // With 256 sides the outline strays from the true circle by at most about 0.00008 of the
    // radius, under a tenth of a pixel at radius 1000.
    drawNGon(256, cx, cy, radius, 0);
}

void TOpenGLApp::drawPolylineFile(const std::string& fileName) {
    PolylineFile file;
    file.load(fileName); // nothing is reported: what could be read is drawn
    for (std::size_t i = 0; i < file.polylineCount(); ++i) {
        // Each polyline gets its own strip, otherwise its end would be joined to the start of the
        // next.
        glBegin(GL_LINE_STRIP);
        for (const Point2D& p : file.polyline(i)) glVertex2d(p.x, p.y);
        glEnd();
    }
}

// --- 3-D drawing ---

void TOpenGLApp::drawPoint3D(double x, double y, double z) {
    glBegin(GL_POINTS);
    glVertex3d(x, y, z);
    glEnd();
}

void TOpenGLApp::drawLine3D(double x1, double y1, double z1, double x2, double y2, double z2) {
    glBegin(GL_LINES);
    glVertex3d(x1, y1, z1);
    glVertex3d(x2, y2, z2);
    glEnd();
}

void TOpenGLApp::moveTo3D(double x, double y, double z) {
    penPosition.set(x, y, z);
}

void TOpenGLApp::lineTo3D(double x, double y, double z) {
    drawLine3D(penPosition.x, penPosition.y, penPosition.z, x, y, z);
    moveTo3D(x, y, z);
}

void TOpenGLApp::moveRel3D(double dx, double dy, double dz) {
    moveTo3D(penPosition.x + dx, penPosition.y + dy, penPosition.z + dz);
}

void TOpenGLApp::lineRel3D(double dx, double dy, double dz) {
    lineTo3D(penPosition.x + dx, penPosition.y + dy, penPosition.z + dz);
}

// --- text ---

void TOpenGLApp::drawText(int x, int y, const std::string& text, const ColorRGB& colour) {
    if (depthBuffered) glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    // Saved before setWindow overwrites the top of the projection stack; the pops below must match
    // the pushes, each in its own matrix mode.
    glPushMatrix();
    setWindow(0, windowHeight, windowWidth, 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // y counts downward from the top edge.
    glScaled(1, -1, 1);
    // The transform issued last acts first: y becomes y - windowHeight and is then negated. In a
    // window 480 high, y = 20 lands 460 above the bottom edge.
    glTranslated(0, -windowHeight, 0);
    setColourAndEmission(colour);
    // The raster position captures the current colour, lit if lighting is on, so the colour must
    // be set before it. If the position falls outside the window, OpenGL marks it invalid and the
    // whole string is dropped.
    glRasterPos2i(x, y);
    for (unsigned char ch : text) glutBitmapCharacter(GLUT_BITMAP_9_BY_15, ch);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (depthBuffered) glEnable(GL_DEPTH_TEST);
}

// --- solid shapes ---

void TOpenGLApp::drawCube() {
    glutSolidCube(2);
}
void TOpenGLApp::drawSphere() {
    glutSolidSphere(1, 40, 40);
}
void TOpenGLApp::drawCone() {
    glutSolidCone(1, 1, 20, 24);
}

// The side wall runs from radius 1 at z = 0 to topRadius at z = 1; gluCylinder adds no end caps.
// Nothing is drawn if the quadric cannot be allocated.
void TOpenGLApp::drawTaperedCylinder(double topRadius) {
    GLUquadric* q = gluNewQuadric();
    if (!q) return;
    gluQuadricDrawStyle(q, GLU_FILL);
    gluCylinder(q, 1, topRadius, 1, 20, 24);
    gluDeleteQuadric(q);
}

void TOpenGLApp::drawCylinder() {
    drawTaperedCylinder(1);
}
void TOpenGLApp::drawTorus(double inner, double outer) {
    glutSolidTorus(inner, outer, 20, 24);
}
void TOpenGLApp::drawTeapot() {
    glutSolidTeapot(1);
}
void TOpenGLApp::drawTetrahedron() {
    glutSolidTetrahedron();
}
void TOpenGLApp::drawOctahedron() {
    glutSolidOctahedron();
}
void TOpenGLApp::drawDodecahedron() {
    glutSolidDodecahedron();
}
void TOpenGLApp::drawIcosahedron() {
    glutSolidIcosahedron();
}

// The shaft reaches from -L/6 to 5L/6 and the head from there to 7L/6: with L = 6, from -1 to 5
// and on to 7. The colours are set as materials, so they show only under lighting.
void TOpenGLApp::drawAxes(double L, double r) {
    struct Axis {
        ColorRGB colour;
        Vector3D direction;
        double angle, rx, ry, rz;
    };
    // Cylinders and cones are built along z; each arrow is turned onto its axis.
    const Axis axes[3] = {{RED, {1, 0, 0}, 90, 0, 1, 0},
                          {GREEN, {0, 1, 0}, -90, 1, 0, 0},
                          {BLUE, {0, 0, 1}, 0, 0, 0, 0}};
    for (const Axis& a : axes) {
        setMaterial(a.colour, a.colour, BLACK, 0);
        pushModel();
        translateModel(a.direction * (-L / 6));
        // Calls act in reverse: the shape is scaled along its own z, then turned, then moved. The
        // blue arrow already lies on z, and its zero vector would be no valid rotation axis.
        if (a.angle != 0) rotateModel(a.angle, a.rx, a.ry, a.rz);
        scaleModel(r, r, L);
        drawCylinder();
        popModel();
        pushModel();
        translateModel(a.direction * (5 * L / 6));
        if (a.angle != 0) rotateModel(a.angle, a.rx, a.ry, a.rz);
        scaleModel(2 * r, 2 * r, L / 3);
        drawCone();
        popModel();
    }
}

// --- model-view steps ---

void TOpenGLApp::loadModelIdentity() {
    glMatrixMode(GL_MODELVIEW);
    // This drops the camera's transform too; setModelViewMatrix loads it again.
    glLoadIdentity();
}

void TOpenGLApp::rotateModel(double angle, double x, double y, double z) {
    glMatrixMode(GL_MODELVIEW);
    glRotated(angle, x, y, z);
}

void TOpenGLApp::rotateModel2D(double angle) {
    rotateModel(angle, 0, 0, 1);
}

void TOpenGLApp::translateModel(double dx, double dy, double dz) {
    glMatrixMode(GL_MODELVIEW);
    glTranslated(dx, dy, dz);
}

void TOpenGLApp::translateModel2D(double dx, double dy) {
    translateModel(dx, dy, 0);
}

// Normals are scaled as well, so lighting of a scaled shape needs GL_NORMALIZE to be enabled.
void TOpenGLApp::scaleModel(double sx, double sy, double sz) {
    glMatrixMode(GL_MODELVIEW);
    glScaled(sx, sy, sz);
}

void TOpenGLApp::scaleModel2D(double sx, double sy) {
    // The factor 1 leaves z alone; 0 would make the matrix singular.
    scaleModel(sx, sy, 1);
}

// Pair each call with popModel, since the stack has a limited depth.
void TOpenGLApp::pushModel() {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void TOpenGLApp::popModel() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
