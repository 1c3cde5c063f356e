// Real roots of polynomials of degree two to four in closed form.
#pragma once

// c holds the coefficients from the constant term upwards, c[k] that of t^k; the roots are
// written to roots in no particular order and their number is returned. A double root may come
// once or twice. Magnitudes below 1e-50 count as zero; a leading coefficient that is zero so
// leaves a polynomial of lower degree. Every root is polished by a few Newton steps on c
// itself, each kept only while it brings the polynomial nearer to zero, so the result is the
// closed form's root made more exact.
int solveQuadratic(const double c[3], double roots[2]);
int solveCubic(const double c[4], double roots[3]);
int solveQuartic(const double c[5], double roots[4]);
