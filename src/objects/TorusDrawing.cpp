// The torus in the OpenGL view.
#include <GL/freeglut.h>

#include <cmath>

#include "math/ScalarFunctions.h"
#include "objects/Torus.h"

void Torus::drawOpenGL() {
    // Drawn with the radii the ray tracer uses. A tube without radius has nothing to show, and
    // sizes beyond single precision would reach OpenGL as infinities.
    const double r = absValue(tubeRadius), R = absValue(ringRadius);
    if (!(r > 0) || !(R + r <= 1e30)) return;
    setGLMaterial();
    pushTransformation();
    glutSolidTorus(r, R, 20, 24);
    glPopMatrix();
}
