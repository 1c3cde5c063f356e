// The frame's drawing of a terrain: coloured triangles, or textured squares where a texture is set.
#include <GL/gl.h>

#include <vector>

#include "app/TOpenGLApp.h"
#include "terrain/TerrainMap.h"

namespace {

// Terrain normals are means of Newell normals, as long as twice the areas: OpenGL lights unit
// normals only.
void normal(Vector3D n) {
    n.normalize();
    glNormal3d(n.x, n.y, n.z);
}

void vertex(const Point3D& p) {
    glVertex3d(p.x, p.y, p.z);
}

void colour(const ColorRGB& c) {
    glColor3d(c.r, c.g, c.b);
}

bool usable(const RGBApixmap* t) {
    return t && t->getNumRows() > 0 && t->getNumCols() > 0;
}

// Square (x, z) as the triangles (a, b, c) and (c, b, d) of the mesh file: a = (x, z),
// b = (x, z + 1), c = (x + 1, z), d = (x + 1, z + 1).
struct Square {
    int x[4], z[4];
    Point3D p[4];
    Square(const TerrainMap& map, int sx, int sz)
        : x{sx, sx, sx + 1, sx + 1}, z{sz, sz + 1, sz, sz + 1} {
        for (int i = 0; i < 4; ++i) p[i] = map.worldPosition(x[i], z[i]);
    }
};

void triangle(const TerrainMap& map, const Square& s, int i, int j, int k, bool vertexNormals) {
    if (!vertexNormals) normal(newellNormal(s.p[i], s.p[j], s.p[k]));
    for (int v : {i, j, k}) {
        if (vertexNormals) normal(map.normalAt(s.x[v], s.z[v]));
        colour(map.colorAt(s.x[v], s.z[v]));
        vertex(s.p[v]);
    }
}

} // namespace

void TOpenGLApp::drawTerrain(const TerrainMap& map, bool vertexNormals, bool textured,
                             bool wireFrame) {
    const int nx = map.getNumX(), nz = map.getNumZ();
    if (nx < 2 || nz < 2) return;
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_TEXTURE_BIT |
                 GL_CURRENT_BIT);
    // With lighting on, the colours become the ambient and diffuse material.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glPolygonMode(GL_FRONT_AND_BACK, wireFrame ? GL_LINE : GL_FILL);

    // Each texture in use is uploaded once per drawing; its squares are drawn together.
    std::vector<RGBApixmap*> textures;
    if (textured)
        for (RGBApixmap* t : {map.getWaterTexture(), map.getLandTexture(), map.getRockTexture()}) {
            if (!usable(t)) continue;
            bool known = false;
            for (RGBApixmap* u : textures) known = known || u == t;
            if (!known) textures.push_back(t);
        }
    const GLint filter = textureLinear ? GL_LINEAR : GL_NEAREST;
    for (RGBApixmap* t : textures) {
        if (t->getTextureName() == 0) t->setTextureName(newTextureName());
        glBindTexture(GL_TEXTURE_2D, t->getTextureName());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->getNumCols(), t->getNumRows(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, t->getPixels());
    }
    // A square takes the texture of its first corner.
    const auto textureOf = [&](int x, int z) -> RGBApixmap* {
        if (textures.empty()) return nullptr;
        RGBApixmap* t = map.textureAt(x, z);
        return usable(t) ? t : nullptr;
    };

    glBegin(GL_TRIANGLES);
    for (int z = 0; z + 1 < nz; ++z)
        for (int x = 0; x + 1 < nx; ++x) {
            if (textureOf(x, z)) continue;
            const Square s(map, x, z);
            triangle(map, s, 0, 1, 2, vertexNormals);
            triangle(map, s, 2, 1, 3, vertexNormals);
        }
    glEnd();

    if (!textures.empty()) {
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, textureDecal ? GL_DECAL : GL_MODULATE);
        // One copy of the texture on every square, in its own colours.
        const double st[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (RGBApixmap* t : textures) {
            glBindTexture(GL_TEXTURE_2D, t->getTextureName());
            glBegin(GL_QUADS);
            colour(WHITE);
            for (int z = 0; z + 1 < nz; ++z)
                for (int x = 0; x + 1 < nx; ++x) {
                    if (textureOf(x, z) != t) continue;
                    const Square s(map, x, z);
                    if (!vertexNormals) normal(newellNormal(s.p[0], s.p[1], s.p[3], s.p[2]));
                    for (int v : {0, 1, 3, 2}) {
                        if (vertexNormals) normal(map.normalAt(s.x[v], s.z[v]));
                        glTexCoord2d(st[v][0], st[v][1]);
                        vertex(s.p[v]);
                    }
                }
            glEnd();
        }
    }
    glPopAttrib();
}
