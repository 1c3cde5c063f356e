// Transformable objects: material for drawing, motion-blur moves and the return to rest.
#include "objects/Primitive.h"

#include <algorithm>
#include <cmath>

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

void Primitive::moveToTime(double t, double shutter, Placement& moved) const {
    moved.transformation = transformation;
    moved.inverseTransformation = inverseTransformation;
    if (material.motionBlurEnabled) {
        // A shutter interval without length has no normalised time; it is the limit of a short
        // exposure around t = 0, where the scale is half-way to mbScale. Any other shutter
        // time, negative ones included, normalises as usual.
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
        // A vanishing factor has no inverse; as with the SCALE statement the scaling is left
        // out.
        if (isDegenerateScale(sx, sy, sz)) sx = sy = sz = 1;

        // As with the ROTATE statement, an axis without direction rotates nothing.
        const double alpha = hasDirection(mbRotateAxis) ? t * mbRotateAngle : 0;
        const Vector3D d = mbTranslate * t;

        AffineMatrix p = scalingMatrix(sx, sy, sz);
        p.postMultiply(rotationMatrix(alpha, mbRotateAxis));
        p.postMultiply(translationMatrix(d));

        AffineMatrix q = scalingMatrix(1 / sx, 1 / sy, 1 / sz);
        q.preMultiply(rotationMatrix(-alpha, mbRotateAxis));
        q.preMultiply(translationMatrix(d * -1));

        moved.transformation.postMultiply(p);
        moved.inverseTransformation.preMultiply(q);
    }
    moved.hasExtent = makeExtentFor(moved.transformation, moved.extent);
}

void Primitive::place(const HitContext& context, Placement& q) const {
    moveToTime(context.time, context.shutter, q);
    q.moment = context.moment;
}

bool Primitive::makeExtentFor(const AffineMatrix&, BoxExtent&) const {
    return false;
}

void Primitive::classifyInverse() {
    const double* m = inverseTransformation.m;
    scalesAndTranslatesOnly =
        m[1] == 0 && m[2] == 0 && m[4] == 0 && m[6] == 0 && m[8] == 0 && m[9] == 0;
}

void Primitive::makeExtent() {
    classifyInverse();
    BoxExtent e;
    if (makeExtentFor(transformation, e))
        extent = std::make_unique<BoxExtent>(e);
    else
        extent.reset();
}

bool Primitive::localBounds(Box&) const {
    return false;
}

void Primitive::collectPrimitives(std::vector<const Primitive*>& out) const {
    out.push_back(this);
}

void Primitive::collectPrimitives(std::vector<Primitive*>& out) {
    out.push_back(this);
}

namespace {
// The box around the transformed centre whose half sizes are the magnitudes of the matrix
// times the local half sizes.
bool placedBounds(const Box& local, const AffineMatrix& transformation, Box& box) {
    const double* m = transformation.m;
    double c[3], h[3];
    for (int j = 0; j < 3; ++j) {
        c[j] = (local.lo[j] + local.hi[j]) / 2;
        h[j] = (local.hi[j] - local.lo[j]) / 2;
    }
    for (int k = 0; k < 3; ++k) {
        const double centre = m[k] * c[0] + m[4 + k] * c[1] + m[8 + k] * c[2] + m[12 + k];
        const double half =
            std::fabs(m[k]) * h[0] + std::fabs(m[4 + k]) * h[1] + std::fabs(m[8 + k]) * h[2];
        box.lo[k] = centre - half;
        box.hi[k] = centre + half;
    }
    return box.isFinite();
}
} // namespace

bool Primitive::rawWorldBounds(Box& box) const {
    Box local;
    return localBounds(local) && placedBounds(local, transformation, box);
}

namespace {

// The largest deviation from the identity of the inverse's affine map after the
// transformation's (the maps the hit tests apply: the bottom rows take no part).
double residualOf(const AffineMatrix& inverse, const AffineMatrix& transformation) {
    const double* a = inverse.m;
    const double* b = transformation.m;
    double residual = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            double e =
                a[row] * b[col * 4] + a[4 + row] * b[col * 4 + 1] + a[8 + row] * b[col * 4 + 2];
            e += col == 3 ? a[12 + row] : 0.0;
            residual = std::max(residual, std::fabs(e - (col == row ? 1.0 : 0.0)));
        }
    return residual;
}

// Largest row sum of magnitudes of the linear part.
double linearNorm(const AffineMatrix& M) {
    double n = 0;
    for (int row = 0; row < 3; ++row)
        n = std::max(n, std::fabs(M.m[row]) + std::fabs(M.m[4 + row]) + std::fabs(M.m[8 + row]));
    return n;
}

// What the margin of a placed box grows with, whatever the bound on the rays' starts.
struct MarginTerms {
    double residual, reach, normM, normI, shift;
};

// The local box placed, and the terms of its margin; false where there is no box to vouch for.
bool placedWithTerms(const Box& local, const AffineMatrix& transformation,
                     const AffineMatrix& inverse, Box& box, MarginTerms& terms) {
    if (!placedBounds(local, transformation, box)) return false;
    terms.residual = residualOf(inverse, transformation);
    if (!(terms.residual <= 1e-6)) return false;
    terms.reach = local.maxAbs();
    terms.normM = linearNorm(transformation);
    terms.normI = linearNorm(inverse);
    terms.shift =
        std::max({std::fabs(inverse.m[12]), std::fabs(inverse.m[13]), std::fabs(inverse.m[14])});
    return true;
}

// A hit test takes the world ray into the object's space with the inverse, solves there, and
// the shader finds the hit at the world ray's point of that time. The hit thus lies on the
// shape as mapped by the true inverse of the inverse, which differs from the transformation by
// the residual of their product; and the computed points stray from the surface by rounding,
// which grows with the object-space distance of the ray's start (for the quadratics of a ray
// grazing a sphere or a wall, with its square). The margin covers all of that many times over
// for rays that start within rayStartBound.
bool withMargin(const MarginTerms& t, double rayStartBound, Box& box) {
    const double q = t.normI * rayStartBound + t.shift + t.reach;
    const double margin = 1e-9 * box.maxAbs() + 2 * t.normM * t.residual * (3 * t.reach + 1) +
                          1e-12 * t.normM * t.normI * rayStartBound + 1e-15 * t.normM * q * q;
    if (!std::isfinite(margin)) return false;
    for (int k = 0; k < 3; ++k) {
        box.lo[k] -= margin;
        box.hi[k] += margin;
    }
    return true;
}

} // namespace

bool Primitive::worldBounds(double rayStartBound, const HitContext* context, Box& box) const {
    const Placement* moved = movedPlacement(context);
    const AffineMatrix& transformation = moved ? moved->transformation : this->transformation;
    const AffineMatrix& inverseTransformation =
        moved ? moved->inverseTransformation : this->inverseTransformation;
    Box local;
    MarginTerms terms;
    return localBounds(local) &&
           placedWithTerms(local, transformation, inverseTransformation, box, terms) &&
           withMargin(terms, rayStartBound, box);
}

void Primitive::worldBoundsAtRest(const double rayStartBound[2], Box box[2], bool found[2]) const {
    Box local, placed;
    MarginTerms terms;
    const bool isPlaced =
        localBounds(local) &&
        placedWithTerms(local, transformation, inverseTransformation, placed, terms);
    for (int k = 0; k < 2; ++k) {
        found[k] = false;
        if (!isPlaced) continue;
        box[k] = placed;
        found[k] = withMargin(terms, rayStartBound[k], box[k]);
    }
}

// The moving placement is the transformation after scale s, rotation R about the local origin
// and translation d, with s between 1 and mbScale, |d| at most timeBound |mbTranslate| and R
// any rotation: the local box grown by the translations, then the ball through its farthest
// corner (for a rotation), then scaled, then placed. The margins are worldBounds' with every
// norm at its largest over the interval; a relative allowance covers the rounding of the
// moments' matrices. Where the moments' residual might exceed what worldBounds accepts, there
// is no box.
bool Primitive::sweptBounds(double rayStartBound, double timeBound, double shutter,
                            Box& box) const {
    if (!material.motionBlurEnabled) return worldBounds(rayStartBound, nullptr, box);
    Box local;
    if (!localBounds(local) || !local.isFinite()) return false;
    const double B = timeBound;
    const Vector3D& d = mbTranslate;
    if (!(B >= 0 && B <= 1e100) || !std::isfinite(shutter) || !std::isfinite(mbRotateAngle) ||
        !std::isfinite(d.x + d.y + d.z) || !std::isfinite(mbScale.x + mbScale.y + mbScale.z))
        return false;
    const double rest[3] = {mbScale.x, mbScale.y, mbScale.z};
    double sLo[3], sHi[3];
    for (int k = 0; k < 3; ++k) {
        // Factors that reach zero have inverses without bound.
        if (!(rest[k] >= 1e-6)) return false;
        sLo[k] = std::min(1.0, rest[k]);
        sHi[k] = std::max(1.0, rest[k]);
    }
    const double sMax = std::max({sHi[0], sHi[1], sHi[2]});
    const double sInvMax = 1 / std::min({sLo[0], sLo[1], sLo[2]});
    const double dMax = B * std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});

    const double r = local.maxAbs();
    Box moving = local;
    const double dk[3] = {B * std::fabs(d.x), B * std::fabs(d.y), B * std::fabs(d.z)};
    for (int k = 0; k < 3; ++k) {
        moving.lo[k] -= dk[k];
        moving.hi[k] += dk[k];
    }
    if (hasDirection(mbRotateAxis) && mbRotateAngle != 0) {
        double rr = 0;
        for (int k = 0; k < 3; ++k) {
            const double c = std::max(std::fabs(moving.lo[k]), std::fabs(moving.hi[k]));
            rr += c * c;
        }
        const double rho = std::sqrt(rr);
        for (int k = 0; k < 3; ++k) {
            moving.lo[k] = -rho;
            moving.hi[k] = rho;
        }
    }
    for (int k = 0; k < 3; ++k) {
        const double a[4] = {moving.lo[k] * sLo[k], moving.lo[k] * sHi[k], moving.hi[k] * sLo[k],
                             moving.hi[k] * sHi[k]};
        moving.lo[k] = std::min({a[0], a[1], a[2], a[3]});
        moving.hi[k] = std::max({a[0], a[1], a[2], a[3]});
    }
    if (!placedBounds(moving, transformation, box)) return false;

    // Row sums of a rotation's magnitudes stay below the square root of 3.
    constexpr double root3 = 1.7321;
    constexpr double up = 1 + 1e-6;
    const AffineMatrix& inv = inverseTransformation;
    const double nM = up * linearNorm(transformation) * sMax * root3;
    const double nI = up * linearNorm(inv) * sInvMax * root3;
    const double invShift =
        std::max({std::fabs(inv.m[12]), std::fabs(inv.m[13]), std::fabs(inv.m[14])});
    const double shift = std::max({std::fabs(transformation.m[12]), std::fabs(transformation.m[13]),
                                   std::fabs(transformation.m[14])});
    const double q = up * (nI * rayStartBound + invShift * sInvMax * root3 + dMax + r);
    // The residual of a moment: that of rest through the motion, and the rounding of the
    // products, with a thousandfold allowance.
    const double restResidual = residualOf(inv, transformation);
    const double motionNorm = sMax * sInvMax * 3 * (1 + dMax) * (1 + dMax);
    const double residualBound =
        restResidual * motionNorm +
        1e-13 * (nM + shift + nM * dMax) * (nI + invShift * sInvMax * root3 + dMax);
    if (!(residualBound <= 1e-7)) return false;
    const double margin = 1e-9 * box.maxAbs() + 2 * nM * 1e-6 * (3 * r + 1) +
                          1e-12 * nM * nI * rayStartBound + 1e-15 * nM * q * q;
    const double allowance = 1e-9 * box.maxAbs() + 1e-6 * margin;
    if (!std::isfinite(margin + allowance)) return false;
    for (int k = 0; k < 3; ++k) {
        box.lo[k] -= margin + allowance;
        box.hi[k] += margin + allowance;
    }
    return box.isFinite();
}
