// Transformable objects: material for drawing, motion-blur moves and the return to rest.
#include "objects/Primitive.h"

#include "math/ScalarFunctions.h"

void Primitive::setGLMaterial(ObjectPainter& painter) const {
    painter.setMaterial(material.ambient, material.diffuse, material.specular, material.emissive,
                        material.specularExponent);
}

bool Primitive::hit(const Ray&, HitList&) const {
    return false;
}

void Primitive::surfaceCoordinates(const HitRecord&, double& u, double& v) const {
    u = 0;
    v = 0;
}

void Primitive::moveToTime(double t, double shutter) {
    if (!material.motionBlurEnabled) return;

    // A shutter interval without length has no normalised time; it is the limit of a short
    // exposure around t = 0, where the scale is half-way to mbScale. Any other shutter time,
    // negative ones included, normalises as usual.
    double e = 0.5;
    if (shutter != 0) {
        e = t / shutter + 0.5;
        if (e < 0)
            e = 0;
        else if (e > 1)
            e = 1;
    }
    double sx = (mbScale.x - 1) * e + 1;
    double sy = (mbScale.y - 1) * e + 1;
    double sz = (mbScale.z - 1) * e + 1;
    // A vanishing factor has no inverse; as with the SCALE statement the scaling is left out.
    if (absValue(sx) < 1e-12 || absValue(sy) < 1e-12 || absValue(sz) < 1e-12) sx = sy = sz = 1;

    // As with the ROTATE statement, an axis without direction rotates nothing.
    const double alpha = hasDirection(mbRotateAxis) ? t * mbRotateAngle : 0;
    const Vector3D d = mbTranslate * t;

    AffineMatrix p = scalingMatrix(sx, sy, sz);
    p.postMultiply(rotationMatrix(alpha, mbRotateAxis));
    p.postMultiply(translationMatrix(d));

    AffineMatrix q = scalingMatrix(1 / sx, 1 / sy, 1 / sz);
    q.preMultiply(rotationMatrix(-alpha, mbRotateAxis));
    q.preMultiply(translationMatrix(d * -1));

    transformation.postMultiply(p);
    inverseTransformation.preMultiply(q);
    makeExtent();
}

void Primitive::restoreTransformation() {
    if (!material.motionBlurEnabled) return;
    transformation = restTransformation;
    inverseTransformation = restInverse;
    makeExtent();
}
