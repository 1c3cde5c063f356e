// OpenGL drawing of the objects' shapes, materials and wire frames.
#include "app/GLObjectPainter.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include "math/ScalarFunctions.h"

// Turns shape, material and transformation requests into fixed-function OpenGL, GLU and GLUT
// calls. What lasts between calls is OpenGL's own state: a material holds for the shapes drawn
// after it, and a pushed transformation until it is popped. The wire shapes push and pop a matrix
// of their own, so they leave the caller's transformation as it was.
void GLObjectPainter::setMaterial(const ColorRGB& ambient, const ColorRGB& diffuse,
                                  const ColorRGB& specular, const ColorRGB& emissive,
                                  double shininess) {
    float f[4];
    ambient.getFloats(f);
    glMaterialfv(GL_FRONT, GL_AMBIENT, f);
    diffuse.getFloats(f);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, f);
    specular.getFloats(f);
    glMaterialfv(GL_FRONT, GL_SPECULAR, f);
    emissive.getFloats(f);
    glMaterialfv(GL_FRONT, GL_EMISSION, f);
    glMaterialf(GL_FRONT, GL_SHININESS, toFloat(shininess));
}

// The matrix is multiplied onto the current one, so nested pushes combine and the innermost acts
// on the vertices first. Each push needs one pop.
void GLObjectPainter::pushTransformation(const AffineMatrix& m) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixd(m.m);
}

void GLObjectPainter::popTransformation() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void GLObjectPainter::solidCube(double edge) {
    glutSolidCube(edge);
}

void GLObjectPainter::solidSphere(double radius, int slices, int stacks) {
    glutSolidSphere(radius, slices, stacks);
}

// The axis runs along z from 0 to height, and the ends stay open because gluCylinder draws no
// caps.
void GLObjectPainter::solidCylinder(double base, double top, double height, int slices,
                                    int stacks) {
    // A quadric per draw: drawing is not a hot path, and nothing is left to release later.
    if (GLUquadric* q = gluNewQuadric()) {
        gluQuadricDrawStyle(q, GLU_FILL);
        gluCylinder(q, base, top, height, slices, stacks);
        gluDeleteQuadric(q);
    }
}

// The inner radius is that of the tube and the outer one runs to the tube's middle: 0.2 and 1
// reach out to 1.2.
void GLObjectPainter::solidTorus(double inner, double outer, int sides, int rings) {
    glutSolidTorus(inner, outer, sides, rings);
}

// Both arrays must hold count entries. GL_POLYGON expects a flat, convex outline.
void GLObjectPainter::polygon(int count, const Point3D* corners, const Vector3D* normals) {
    glBegin(GL_POLYGON);
    for (int i = 0; i < count; ++i) {
        glNormal3d(normals[i].x, normals[i].y, normals[i].z);
        glVertex3d(corners[i].x, corners[i].y, corners[i].z);
    }
    glEnd();
}

void GLObjectPainter::wireBox(const Point3D& centre, double ex, double ey, double ez) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Translating before scaling in the code makes the scale act on the cube first. Centre x 5
    // with ex 2 spans 4 to 6; the other order would move the centre to 10.
    glTranslated(centre.x, centre.y, centre.z);
    glScaled(ex, ey, ez);
    glutWireCube(1.0);
    glPopMatrix();
}

void GLObjectPainter::wireSphere(const Point3D& centre, double radius, int slices, int stacks) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(centre.x, centre.y, centre.z);
    glutWireSphere(radius, slices, stacks);
    glPopMatrix();
}

GLObjectPainter& glPainter() {
    static GLObjectPainter painter;
    return painter;
}
