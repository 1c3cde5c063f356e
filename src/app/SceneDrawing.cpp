// The scene in OpenGL: its lights, fog and background, and every object drawn.
#include "app/SceneDrawing.h"

#include <GL/gl.h>

#include <algorithm>

#include "math/ScalarFunctions.h"

namespace {
// The fourth value is alpha for a colour and w for a position; w = 1 makes a light positional
// instead of directional.
void toFloats(double x, double y, double z, float out[4]) {
    out[0] = toFloat(x), out[1] = toFloat(y), out[2] = toFloat(z), out[3] = 1.0f;
}
} // namespace

// Only the first GL_MAX_LIGHTS lights reach OpenGL: the light numbers after them are not valid
// enums. The ray tracer still uses every light.
void applyLightsAndFog(const Scene& scene) {
    float f[4];
    toFloats(scene.globalAmbient.r, scene.globalAmbient.g, scene.globalAmbient.b, f);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, f);
    // OpenGL guarantees at least eight lights, so 8 is a usable value should the query write
    // nothing.
    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    const std::size_t count =
        std::min(scene.lights.size(), std::size_t(maxLights > 0 ? maxLights : 0));
    for (std::size_t i = 0; i < count; ++i) {
        const Light& l = scene.lights[i];
        const GLenum id = GLenum(GL_LIGHT0 + i);
        // Ambient light comes from the light model alone, so adding lights does not raise it.
        const float noAmbient[4] = {0, 0, 0, 1};
        glLightfv(id, GL_AMBIENT, noAmbient);
        toFloats(l.colour.r, l.colour.g, l.colour.b, f);
        glLightfv(id, GL_DIFFUSE, f);
        glLightfv(id, GL_SPECULAR, f);
        // OpenGL transforms the position, and the spot direction below, by the modelview matrix
        // current at this call, so the camera's view must already be loaded.
        toFloats(l.position.x, l.position.y, l.position.z, f);
        glLightfv(id, GL_POSITION, f);
        if (l.isSpot) {
            toFloats(l.spotDirection.x, l.spotDirection.y, l.spotDirection.z, f);
            glLightfv(id, GL_SPOT_DIRECTION, f);
            glLightf(id, GL_SPOT_CUTOFF, toFloat(l.spotCutoff));
            glLightf(id, GL_SPOT_EXPONENT, toFloat(l.spotExponent));
        }
        glLightf(id, GL_CONSTANT_ATTENUATION, toFloat(scene.lightAttenuation.constant));
        glLightf(id, GL_LINEAR_ATTENUATION, toFloat(scene.lightAttenuation.linear));
        glLightf(id, GL_QUADRATIC_ATTENUATION, toFloat(scene.lightAttenuation.quadratic));
        glEnable(id);
    }
    // Equal distances mean no fog; linear fog divides by end - start. With start 10 and end 30, a
    // point at distance 15 keeps (30 - 15) / 20 = 0.75 of its own colour.
    if (scene.fog.start != scene.fog.end) {
        toFloats(scene.fog.colour.r, scene.fog.colour.g, scene.fog.colour.b, f);
        glFogfv(GL_FOG_COLOR, f);
        glHint(GL_FOG_HINT, GL_DONT_CARE);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, toFloat(scene.fog.start));
        glFogf(GL_FOG_END, toFloat(scene.fog.end));
        glEnable(GL_FOG);
    }
}

void drawObjects(const Scene& scene, bool clearDepth, ObjectPainter& painter) {
    glClearColor(toFloat(scene.background.r), toFloat(scene.background.g),
                 toFloat(scene.background.b), 1.0f);
    // Without the depth bit, earlier depth values stay and can still hide objects drawn now.
    glClear(clearDepth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    for (const auto& o : scene.objects) {
        // The material is OpenGL state, so it has to be set before the shape is drawn.
        o->setGLMaterial(painter);
        o->drawOpenGL(painter);
        if (scene.showExtents) {
            // The colour makes the frame white when lighting is off. When it is on, the black
            // reflections and white emission below do so, whatever the lights. Nothing is restored
            // here, so this material remains after the last object.
            glColor4f(1, 1, 1, 1);
            const float zero[4] = {0, 0, 0, 1}, one[4] = {1, 1, 1, 1};
            glMaterialfv(GL_FRONT, GL_AMBIENT, zero);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, zero);
            glMaterialfv(GL_FRONT, GL_SPECULAR, zero);
            glMaterialf(GL_FRONT, GL_SHININESS, 0);
            glMaterialfv(GL_FRONT, GL_EMISSION, one);
            o->drawExtent(painter);
        }
    }
}
