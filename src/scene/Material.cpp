// Material defaults.
#include "scene/Material.h"

#include "image/RGBApixmap.h"

// Gives every field of a material its starting value: a plain grey surface without texture,
// reflection or transparency. The constructor relies on it alone, so a number or flag added to the
// class needs a line here, or it starts indeterminate.
void Material::setToDefaults() {
    surfaceRoughness = 0;
    emissive = ColorRGB(0, 0, 0);
    ambient = ColorRGB(0.1, 0.1, 0.1);
    diffuse = ColorRGB(0.8, 0.8, 0.8);
    specular = ColorRGB(0, 0, 0);
    specularExponent = 1.0;
    lightBackFaces = false;
    reflectivity = 0;
    glossStrength = 0;
    transparency = 0;
    priority = 0;
    translucencyStrength = 0;
    speedOfLight = 1.0;
    retainAmbientColor = false;
    retainDiffuseColor = false;
    retainSpecularReflection = false;
    disableRefraction = false;
    solidTextureType = 0;
    for (double& p : solidTextureParams) p = 0;
    hasImageTexture = false;
    // Gives up this material's share only; copies still holding the image keep it alive.
    image.reset();
    textureScaleU = textureScaleV = 1.0;
    proceduralTextureType = 0;
    for (double& p : proceduralTextureParams) p = 0;
    textureModulates = false;
    textureOffsetU = textureOffsetV = 0;
    motionBlurEnabled = false;
}
