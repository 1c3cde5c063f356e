// Surface properties that the scene statements set and every primitive carries a copy of.
#pragma once

#include <memory>

#include "math/ColorRGB.h"

class RGBApixmap;

class Material {
public:
    double surfaceRoughness;
    ColorRGB emissive;
    ColorRGB ambient;
    ColorRGB diffuse;
    ColorRGB specular;
    double specularExponent; // kept in [0, 128] by the reader
    bool lightBackFaces;
    double reflectivity;
    double glossStrength;
    double transparency;
    int priority;
    double translucencyStrength;
    double speedOfLight;
    bool retainAmbientColor;
    bool retainDiffuseColor;
    bool retainSpecularReflection;
    bool disableRefraction;
    int solidTextureType; // 0 none, 1 ... 9
    double solidTextureParams[11];
    bool hasImageTexture;
    std::shared_ptr<const RGBApixmap> image; // shared by every copy of the material
    double textureScaleU, textureScaleV;
    int proceduralTextureType; // 0 none, 1 checkerboard, 2 radial gradient
    double proceduralTextureParams[6];
    bool textureModulates;
    double textureOffsetU, textureOffsetV;
    bool motionBlurEnabled;

    Material() { setToDefaults(); }
    void setToDefaults();
};
