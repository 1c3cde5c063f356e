// Interim stand-ins for the texture colours until the texture code lands; weak, so the real
// definitions replace them. Delete this file then.
#include "scene/ProceduralTexture.h"
#include "scene/SolidTexture.h"

__attribute__((weak)) ColorRGB SolidTexture::colour(int, const Point3D&, const double*) const {
    return WHITE;
}
__attribute__((weak)) ColorRGB ProceduralTexture::colour(int, double, double, const double*) const {
    return WHITE;
}
__attribute__((weak)) ColorRGB imageColour(const RGBApixmap&, double, double) {
    return WHITE;
}
