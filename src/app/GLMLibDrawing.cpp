// GLMLib's OpenGL side: drawing a model in immediate mode and compiling it into a display list.
#include <GL/gl.h>

#include <algorithm>
#include <iostream>

#include "glm/GLMLib.h"

// Draws a model's triangles group by group in immediate mode, after cutting the mode bits down to
// what the model's arrays can supply. Bits without data go first and conflicts between the
// remaining ones are settled next, so later code can index an array whenever its bit is set.
// _glmList runs the same drawing between glNewList and glEndList. Warnings therefore appear while
// the list is compiled, and later changes to the model do not reach a list already made.
void GLMLib::_glmDraw(GLMModel* model, unsigned mode) {
    glmRequire(model, "_glmDraw", "model");
    glmRequire(!model->vertices.empty(), "_glmDraw", "model->vertices");
    const auto warn = [](const char* text) {
        std::cerr << "GLMLib::_glmDraw() -> warning : " << text << std::endl;
    };
    if ((mode & MODE_FLAT) && model->facetnorms.empty()) {
        warn("flat render mode requested with no facet normals defined.");
        mode &= ~MODE_FLAT;
    }
    if ((mode & MODE_SMOOTH) && model->normals.empty()) {
        warn("smooth render mode requested with no normals defined.");
        mode &= ~MODE_SMOOTH;
    }
    if ((mode & MODE_TEXTURE) && model->texcoords.empty()) {
        warn("texture render mode requested with no texture coordinates defined.");
        mode &= ~MODE_TEXTURE;
    }
    // This must follow the two checks for missing normals. Flat and smooth together on a model
    // with facet normals only have already lost the smooth bit, so the model still draws flat.
    if ((mode & MODE_FLAT) && (mode & MODE_SMOOTH)) {
        warn("both flat and smooth render mode requested, using smooth render mode.");
        mode &= ~MODE_FLAT;
    }
    if ((mode & MODE_COLOR) && model->materials.empty()) {
        warn("color render mode requested with no materials defined.");
        mode &= ~MODE_COLOR;
    }
    if ((mode & MODE_MATERIAL) && model->materials.empty()) {
        warn("material render mode requested with no materials defined.");
        mode &= ~MODE_MATERIAL;
    }
    if ((mode & MODE_COLOR) && (mode & MODE_MATERIAL)) {
        warn("both color and material render mode requested, using material render mode.");
        mode &= ~MODE_COLOR;
    }
    // glEnable and glDisable are not allowed between glBegin and glEnd, so this is settled here.
    // With neither bit set the caller's state stays, and the choice made here outlasts the call.
    if (mode & MODE_COLOR) glEnable(GL_COLOR_MATERIAL);
    if (mode & MODE_MATERIAL) glDisable(GL_COLOR_MATERIAL);

    glPushMatrix();
    glTranslatef(model->position[0], model->position[1], model->position[2]);
    glBegin(GL_TRIANGLES);
    for (const GLMGroup* g = model->groups.get(); g; g = g->next.get()) {
        // Index 0 of the arrays exists and is never filled: a corner without a normal or a
        // texture coordinate sends zeros.
        static const GLMMaterial noMaterial;
        // A group index past the end takes the last material: 5 with three materials gives 2. The
        // empty case comes first because size() - 1 would wrap round to a huge number.
        const GLMMaterial& m =
            model->materials.empty()
                ? noMaterial
                : model->materials[std::min<std::size_t>(g->material, model->materials.size() - 1)];
        // Material calls are among the few OpenGL accepts inside glBegin, so one glBegin can serve
        // all groups.
        if (mode & MODE_MATERIAL) {
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
            // OpenGL refuses exponents outside 0 ... 128.
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.shininess, 0.0f, 128.0f));
        }
        if (mode & MODE_COLOR) glColor3fv(m.diffuse);
        for (std::uint32_t j = 0; j < g->numtriangles; ++j) {
            const GLMTriangle& t = model->triangles[g->triangles[j]];
            // One normal serves all three corners. Facet normals are packed three floats each, so
            // findex 4 starts at float 12.
            if (mode & MODE_FLAT) glNormal3fv(&model->facetnorms[3 * std::size_t(t.findex)]);
            for (int k = 0; k < 3; ++k) {
                if (mode & MODE_SMOOTH)
                    glNormal3fv(&model->normals[3 * std::size_t(t.nindices[k])]);
                if (mode & MODE_TEXTURE)
                    glTexCoord2fv(&model->texcoords[2 * std::size_t(t.tindices[k])]);
                // The vertex comes last because glVertex emits the corner with the normal and
                // texture coordinate current at that moment.
                glVertex3fv(&model->vertices[3 * std::size_t(t.vindices[k])]);
            }
        }
    }
    glEnd();
    glPopMatrix();
}

unsigned GLMLib::_glmList(GLMModel* model, unsigned mode) {
    glmRequire(model, "_glmList", "model");
    // GL_COMPILE only records: nothing shows until the list is called. The caller owns the
    // returned name.
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    _glmDraw(model, mode);
    glEndList();
    return list;
}
