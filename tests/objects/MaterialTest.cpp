// Materials: defaults, copies, and the image texture shared by every object made with it.
#include <gtest/gtest.h>

#include <memory>

#include "image/RGBApixmap.h"
#include "objects/Cube.h"
#include "objects/Sphere.h"
#include "scene/Material.h"

namespace {

// Both the new-material test and the reset test use this list, so a field added to Material needs
// a line here and another in changed(), or a reset that forgets it goes unnoticed. EXPECT rather
// than ASSERT lets one run report every wrong field.
void expectDefaults(const Material& m) {
    EXPECT_EQ(m.surfaceRoughness, 0);
    EXPECT_EQ(m.emissive, ColorRGB(0, 0, 0));
    EXPECT_EQ(m.ambient, ColorRGB(0.1, 0.1, 0.1));
    EXPECT_EQ(m.diffuse, ColorRGB(0.8, 0.8, 0.8));
    EXPECT_EQ(m.specular, ColorRGB(0, 0, 0));
    EXPECT_EQ(m.specularExponent, 1.0);
    EXPECT_FALSE(m.lightBackFaces);
    EXPECT_EQ(m.reflectivity, 0);
    EXPECT_EQ(m.glossStrength, 0);
    EXPECT_EQ(m.transparency, 0);
    EXPECT_EQ(m.priority, 0);
    EXPECT_EQ(m.translucencyStrength, 0);
    EXPECT_EQ(m.speedOfLight, 1.0);
    EXPECT_FALSE(m.retainAmbientColor);
    EXPECT_FALSE(m.retainDiffuseColor);
    EXPECT_FALSE(m.retainSpecularReflection);
    EXPECT_FALSE(m.disableRefraction);
    EXPECT_EQ(m.solidTextureType, 0);
    for (double p : m.solidTextureParams) EXPECT_EQ(p, 0);
    EXPECT_FALSE(m.hasImageTexture);
    EXPECT_EQ(m.image, nullptr);
    EXPECT_EQ(m.textureScaleU, 1.0);
    EXPECT_EQ(m.textureScaleV, 1.0);
    EXPECT_EQ(m.proceduralTextureType, 0);
    for (double p : m.proceduralTextureParams) EXPECT_EQ(p, 0);
    EXPECT_FALSE(m.textureModulates);
    EXPECT_EQ(m.textureOffsetU, 0);
    EXPECT_EQ(m.textureOffsetV, 0);
    EXPECT_FALSE(m.motionBlurEnabled);
}

// Every field away from its default.
Material changed() {
    // Each value must differ from the one expectDefaults asks for; a field set to its default here
    // would pass the reset test even if setToDefaults skipped it.
    Material m;
    m.surfaceRoughness = 0.2;
    m.emissive = ColorRGB(1, 0, 0);
    m.ambient = ColorRGB(0.3, 0.3, 0.3);
    m.diffuse = ColorRGB(0, 1, 0);
    m.specular = ColorRGB(0, 0, 1);
    m.specularExponent = 50;
    m.lightBackFaces = true;
    m.reflectivity = 0.5;
    m.glossStrength = 0.1;
    m.transparency = 0.4;
    m.priority = 3;
    m.translucencyStrength = 0.2;
    m.speedOfLight = 0.7;
    m.retainAmbientColor = m.retainDiffuseColor = m.retainSpecularReflection = true;
    m.disableRefraction = true;
    m.solidTextureType = 4;
    for (double& p : m.solidTextureParams) p = 2;
    m.hasImageTexture = true;
    // An empty pixmap is enough, since the tests look at the pointer and its owners and not at
    // pixels.
    m.image = std::make_shared<RGBApixmap>();
    m.textureScaleU = 3, m.textureScaleV = 4;
    m.proceduralTextureType = 1;
    for (double& p : m.proceduralTextureParams) p = 5;
    m.textureModulates = true;
    m.textureOffsetU = 0.1, m.textureOffsetV = 0.2;
    m.motionBlurEnabled = true;
    return m;
}

} // namespace

TEST(Material, NewMaterialHasTheDefaults) {
    expectDefaults(Material());
}

TEST(Material, SetToDefaultsResetsEveryField) {
    Material m = changed();
    m.setToDefaults();
    expectDefaults(m);
}

TEST(Material, CopySharesTheImage) {
    const Material m = changed();
    const Material c = m;
    EXPECT_EQ(c.image, m.image);
    // The owners are m and c; the local material inside changed() is gone by now and holds no
    // share.
    EXPECT_EQ(c.image.use_count(), 2);
    EXPECT_EQ(c.priority, 3);
    EXPECT_EQ(c.solidTextureParams[10], 2);
    EXPECT_EQ(c.proceduralTextureParams[5], 5);
}

TEST(Material, ObjectsShareOneImageThatOutlivesEachOfThem) {
    Material current;
    current.hasImageTexture = true;
    current.image = std::make_shared<RGBApixmap>();
    // A weak_ptr is no owner, so expired() turns true exactly when the last material lets go of
    // the image.
    std::weak_ptr<const RGBApixmap> watch = current.image;

    auto a = std::make_unique<Sphere>();
    auto b = std::make_unique<Cube>();
    a->material = current;
    b->material = current;
    EXPECT_EQ(a->material.image.get(), b->material.image.get());

    // The reader's current material moves on; the objects keep the image.
    current.setToDefaults();
    // Three materials shared the image; the reset took away current's share and leaves those of a
    // and b.
    EXPECT_FALSE(watch.expired());
    a.reset();
    ASSERT_FALSE(watch.expired());
    // The shared_ptr from lock() lives only to the end of this statement. Kept in a variable, it
    // would hold the image past b.reset() and the last check would fail.
    EXPECT_EQ(b->material.image.get(), watch.lock().get());
    EXPECT_TRUE(b->material.hasImageTexture);
    b.reset();
    EXPECT_TRUE(watch.expired());
}
