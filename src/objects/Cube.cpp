// The cube: drawing, slab clipping against its six faces, texture coordinates by face.
#include "objects/Cube.h"

#include "math/ScalarFunctions.h"

namespace {
// Outward normals by face: y = +1, y = -1, x = +1, x = -1, z = +1, z = -1.
constexpr Vector3D FACE_NORMAL[6] = {{0, 1, 0},  {0, -1, 0}, {1, 0, 0},
                                     {-1, 0, 0}, {0, 0, 1},  {0, 0, -1}};
} // namespace

void Cube::drawOpenGL(ObjectPainter& painter) const {
    setGLMaterial(painter);
    painter.pushTransformation(transformation);
    painter.solidCube(2.0);
    painter.popTransformation();
}

bool Cube::hitRecords(const Ray& ray, HitList& inter, bool firstOnly) const {
    // The ray in the shape's own coordinates, without copying a whole ray.
    Point3D s;
    Vector3D d;
    localRay(ray, s, d);

    // The slabs of the y, x and z faces in turn, each face as the plane 1 -/+ s = t (+/-)d:
    // the face whose denominator is positive is a candidate exit, the other a candidate entry.
    // (Negating the denominator negates the quotient exactly.) tIn only grows and tOut only
    // shrinks, so once tIn >= tOut the ray misses whatever later slabs do, and once tOut <= 0
    // nothing lies ahead of the start: the later slabs' divisions are then left out.
    double tIn = -1e100, tOut = 1e100;
    int inFace = -1, outFace = -1;
    auto clip = [&](double sv, double dv, int plusFace) {
        if (absValue(dv) < 1e-12) return !(1 - sv < 0 || 1 + sv < 0);
        const double tPlus = (1 - sv) / dv;
        const double tMinus = (1 + sv) / -dv;
        if (dv > 0) {
            if (tPlus < tOut) tOut = tPlus, outFace = plusFace;
            if (tMinus > tIn) tIn = tMinus, inFace = plusFace + 1;
        } else {
            if (tPlus > tIn) tIn = tPlus, inFace = plusFace;
            if (tMinus < tOut) tOut = tMinus, outFace = plusFace + 1;
        }
        return !(tIn >= tOut || tOut <= 0);
    };
    if (!clip(s.y, d.y, 0) || !clip(s.x, d.x, 2) || !clip(s.z, d.z, 4)) return false;

    // A face that was never chosen (a direction parallel to every face) gives no record.
    inter.numHits = 0;
    auto add = [&](double t, int face, bool entering) {
        HitRecord& h = inter.hits[inter.numHits++];
        h = HitRecord();
        h.hitTime = t;
        h.hitObject = this;
        h.surface = face;
        h.isEntering = entering;
        h.hitPoint = s + d * t;
        h.hitNormal = FACE_NORMAL[face];
    };
    if (tIn > 0 && inFace >= 0) {
        add(tIn, inFace, true);
        if (firstOnly) return true;
    }
    if (tOut > 0 && outFace >= 0) add(tOut, outFace, false);
    return inter.numHits > 0;
}

bool Cube::hit(const Ray& ray, HitList& inter) const {
    return hitRecords(ray, inter, false);
}

bool Cube::firstHit(const Ray& ray, HitList& inter) const {
    return hitRecords(ray, inter, true);
}

void Cube::surfaceCoordinates(const HitRecord& h, double& u, double& v) const {
    const double x = h.hitPoint.x, y = h.hitPoint.y, z = h.hitPoint.z;
    switch (h.surface) {
    case 0:
        u = (1 + x) / 2, v = (1 - z) / 2;
        break;
    case 1:
        u = (1 + x) / 2, v = (1 + z) / 2;
        break;
    case 2:
        u = (1 - z) / 2, v = (1 + y) / 2;
        break;
    case 3:
        u = (1 + z) / 2, v = (1 + y) / 2;
        break;
    case 4:
        u = (1 + x) / 2, v = (1 + y) / 2;
        break;
    case 5:
        u = (1 - x) / 2, v = (1 + y) / 2;
        break;
    default:
        break;
    }
}

bool Cube::localBounds(Box& box) const {
    box = {{-1, -1, -1}, {1, 1, 1}};
    return true;
}
