// Solid textures: colours computed from a point in object coordinates, and their value noise.
#pragma once

#include "math/ColorRGB.h"
#include "math/Point3D.h"

class SolidTexture {
public:
    double offset = 100.0; // keeps truncation away from zero for ordinary coordinates
    double values[256] = {};
    unsigned char perm[256] = {};

    // Draws 512 random numbers: 256 exchanges of the permutation, then the 256 values.
    void fillTables();
    double latticeValue(int i, int j, int k) const;
    double noise(double s, const Point3D& p) const; // in [0, 1)
    double turbulence(double s, const Point3D& p) const;
    static double marbleSpline(double x);

    // The colour of type 1 ... 9 at p with the material's eleven parameters.
    ColorRGB colour(int type, const Point3D& p, const double params[11]) const;

    ColorRGB checker3D(const Point3D& p, const double params[11]) const;
    ColorRGB triangleWave(const Point3D& p, const double params[11]) const;
    ColorRGB sawtooth(const Point3D& p, const double params[11]) const;
    ColorRGB slabs(const Point3D& p, const double params[11]) const;
    ColorRGB planePattern(const Point3D& p, const double params[11]) const;
    ColorRGB shells(const Point3D& p, const double params[11]) const;
    ColorRGB woodRings(const Point3D& p, const double params[11]) const;
    ColorRGB marbleVeins(const Point3D& p, const double params[11]) const;
    ColorRGB noisyRings(const Point3D& p, const double params[11]) const;
};
