// The scene model without reading: defaults, their restoration, and the definition table.
#include <gtest/gtest.h>

#include <memory>

#include "math/Random.h"
#include "objects/Sphere.h"
#include "objects/UnionObject.h"
#include "scene/Scene.h"
#include "scene/SceneReader.h"

namespace {

// Construction and setDefaults() are both held to this one list, so a new default added here is
// checked on either path. Doubles are compared exactly, without a tolerance.
void expectDefaults(const Scene& s) {
    EXPECT_FALSE(s.isLoaded());
    EXPECT_TRUE(s.objects.empty());
    EXPECT_TRUE(s.lights.empty());
    EXPECT_TRUE(s.definitions.empty());
    EXPECT_EQ(s.eyePoint, Point3D(0, 0, 1));
    EXPECT_EQ(s.viewPoint, Point3D(0, 0, 0));
    EXPECT_EQ(s.viewAngle, 45);
    EXPECT_EQ(s.upDirection, Vector3D(0, 1, 0));
    // The flags record that a file stated a value, which the value itself can't show, since a file
    // may state the default.
    EXPECT_FALSE(s.eyePointSet || s.viewPointSet || s.viewAngleSet || s.upDirectionSet);
    EXPECT_EQ(s.background, ColorRGB(0, 0, 0.3));
    EXPECT_EQ(s.globalAmbient, ColorRGB(0.1, 0.1, 0.1));
    EXPECT_EQ(s.lightAttenuation.constant, 1);
    EXPECT_EQ(s.lightAttenuation.linear, 0);
    EXPECT_EQ(s.lightAttenuation.quadratic, 0);
    EXPECT_EQ(s.atmosphere.nearDistance, 0);
    EXPECT_EQ(s.atmosphere.nearScale, 1);
    EXPECT_EQ(s.atmosphere.farDistance, 0);
    EXPECT_EQ(s.atmosphere.farScale, 1);
    EXPECT_EQ(s.atmosphere.colour, ColorRGB(0, 0, 0));
    EXPECT_EQ(s.fog.start, 0);
    EXPECT_EQ(s.fog.end, 0);
    EXPECT_EQ(s.shadowFeelerEpsilon, 0.000001);
    EXPECT_EQ(s.reflectivityEpsilon, 0.000001);
    EXPECT_EQ(s.transparencyEpsilon, 0.000001);
    EXPECT_FALSE(s.adaptedShadows);
    EXPECT_EQ(s.minReflectivity, 0.1);
    EXPECT_EQ(s.minTransparency, 0.1);
    EXPECT_EQ(s.maxRecursionDepth, 5);
    EXPECT_EQ(s.meshEpsilon, 0.000001);
    EXPECT_FALSE(s.showExtents);
    EXPECT_FALSE(s.isMotionBlurOn());
    EXPECT_EQ(s.getShutterTime(), 1.0);
    EXPECT_EQ(s.getMotionBlurSamples(), 8);
}

} // namespace

TEST(SceneModel, NewSceneHasTheDefaults) {
    Scene s;
    expectDefaults(s);
}

// A field shows that it is reset only if it is moved off its default here first, so a new setting
// needs a line in this block as well as one in expectDefaults().
TEST(SceneModel, SetDefaultsRestoresEverything) {
    Scene s;
    s.loaded = true;
    s.addObject(std::make_unique<Sphere>());
    s.addLight(Light());
    s.definitions.add("ball", "SPHERE ");
    s.eyePoint = Point3D(5, 5, 5);
    s.eyePointSet = s.viewPointSet = s.viewAngleSet = s.upDirectionSet = true;
    s.viewAngle = 10;
    s.background = ColorRGB(1, 1, 1);
    s.lightAttenuation = {3, 3, 3};
    s.atmosphere.farScale = 0;
    s.fog = {1, 2, ColorRGB(1, 1, 1)};
    s.shadowFeelerEpsilon = 0.5;
    s.maxRecursionDepth = 1;
    s.meshEpsilon = 0.5;
    s.showExtents = true;
    s.motionBlur = true;
    s.shutterTime = 3;
    s.motionBlurSamples = 20;

    s.setDefaults();

    expectDefaults(s);
}

TEST(SceneModel, SetDefaultsFillsFreshNoiseTablesFrom512Draws) {
    Scene s;
    // Seeding comes after the scene is built, so that numbers drawn during construction can't
    // shift the sequence being checked.
    seedRandom(2024);
    const RandomState before = getRandomState();
    s.setDefaults();
    // Going back to the saved state lets the test draw the same numbers that setDefaults() drew.
    // The table values come only after the 256 draws for the exchanges, so those are skipped
    // first.
    setRandomState(before);
    for (int i = 0; i < 256; ++i) randomUnit(); // the exchanges
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.solidTexture.values[i], randomUnit()) << i;
    const RandomState after = getRandomState();
    s.setDefaults();
    setRandomState(after);
    for (int i = 0; i < 256; ++i) randomUnit();
    // Counted from the seeding this is draw 512 + 256 + 1 = 769. A table that was kept, or filled
    // again from the first 512 draws, would not match it.
    EXPECT_EQ(s.solidTexture.values[0], randomUnit()); // the next 512 draws
}

// The pending motion belongs to the reader and the switch to the scene, so both are set beforehand
// to show which of them the call touches.
TEST(SceneModel, ClearMotionBlurResetsThePendingMotion) {
    Scene s;
    SceneReader r(s);
    r.mbRotateAngle = 30;
    r.mbRotateAxis = Vector3D(1, 0, 0);
    r.mbTranslate = Vector3D(1, 2, 3);
    r.mbScale = Vector3D(2, 2, 2);
    r.currentMaterial.motionBlurEnabled = true;
    s.motionBlur = true;
    r.clearMotionBlur();
    EXPECT_EQ(r.mbRotateAngle, 0);
    // The resting axis is a unit vector and the resting scale is 1, so with the angle 0 they
    // describe no motion.
    EXPECT_EQ(r.mbRotateAxis, Vector3D(0, 1, 0));
    EXPECT_EQ(r.mbTranslate, Vector3D(0, 0, 0));
    EXPECT_EQ(r.mbScale, Vector3D(1, 1, 1));
    EXPECT_FALSE(r.currentMaterial.motionBlurEnabled);
    EXPECT_TRUE(s.isMotionBlurOn()); // the scene-wide switch is another matter
}

// Every moving primitive, CSG operands too, gets its slot as the scene takes it; a context
// places them all at a moment and back at rest.
TEST(SceneModel, MovingPrimitivesGetSlotsAndAContextPlacesThem) {
    Scene s;
    // A shutter time other than 1 would show up in the placements below if it scaled them: 1 * 0.5
    // gives 0.5, not 1.
    s.shutterTime = 2;
    auto moving = [](double dx) {
        auto p = std::make_unique<Sphere>();
        p->material.motionBlurEnabled = true;
        p->mbTranslate = Vector3D(dx, 0, 0);
        return p;
    };
    s.addObject(std::make_unique<Sphere>());
    auto u = std::make_unique<UnionObject>();
    // Operands must be in place before addObject(), because the slots are handed out there.
    u->left = moving(1);
    u->right = std::make_unique<Sphere>();
    s.addObject(std::move(u));
    s.addObject(moving(3));
    // Two of the four spheres move. The union was added first, so its left operand has slot 0 and
    // the last sphere slot 1; -1 marks a primitive without a slot.
    ASSERT_EQ(s.getMovingPrimitives().size(), 2u);
    EXPECT_EQ(s.getMovingPrimitives()[0]->motionSlot, 0);
    EXPECT_EQ(s.getMovingPrimitives()[1]->motionSlot, 1);
    EXPECT_EQ(static_cast<const Primitive&>(*s.objects[0]).motionSlot, -1);

    TraceContext ctx(s);
    EXPECT_FALSE(ctx.hitContext()->moved);
    ctx.setMotionBlurTime(0.5);
    // This reference is used through the later time changes too, so the context has to update its
    // HitContext in place.
    const HitContext& h = *ctx.hitContext();
    ASSERT_TRUE(h.moved);
    ASSERT_EQ(h.placements.size(), 2u);
    const Placement* first = s.getMovingPrimitives()[0]->movedPlacement(&h);
    const Placement* second = s.getMovingPrimitives()[1]->movedPlacement(&h);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(transformPoint(first->transformation, Point3D(0, 0, 0)), Point3D(0.5, 0, 0));
    EXPECT_EQ(transformPoint(second->transformation, Point3D(0, 0, 0)), Point3D(1.5, 0, 0));
    const std::uint64_t moment = h.moment;
    ctx.setMotionBlurTime(-0.5);
    EXPECT_NE(h.moment, moment) << "caches see every new moment";
    ctx.restoreMotionBlur();
    EXPECT_FALSE(h.moved);
    EXPECT_EQ(s.getMovingPrimitives()[0]->transformation, AffineMatrix()) << "never moved itself";
}

TEST(DefinitionTable, NamesFoldOnlyLettersAndTheLatestPairWins) {
    DefinitionTable t;
    EXPECT_EQ(t.find("ball"), nullptr);
    EXPECT_EQ(t.findIndex("ball"), -1);
    t.add("Ball", "SPHERE ");
    t.add("box-1", "CUBE ");
    struct Case {
        const char* name;
        const char* body; // nullptr when not found
    } cases[] = {
        {"ball", "SPHERE "}, {"BALL", "SPHERE "}, {"bAlL", "SPHERE "}, {"BOX-1", "CUBE "},
        {"box_1", nullptr},  {"bal", nullptr},    {"balls", nullptr},
    };
    // The last three names differ by punctuation, by a missing letter and by an extra one, so
    // neither a loose comparison nor a prefix match would pass.
    for (const Case& c : cases) {
        const std::string* body = t.find(c.name);
        if (c.body) {
            ASSERT_NE(body, nullptr) << c.name;
            EXPECT_EQ(*body, c.body) << c.name;
        } else {
            EXPECT_EQ(body, nullptr) << c.name;
        }
    }
    t.add("BALL", "TORUS 1 2 "); // as INCLUDE adds, without a check
    EXPECT_EQ(*t.find("ball"), "TORUS 1 2 ");
    // Ball has position 0, box-1 has 1 and the second BALL 2. Lookup prefers the highest matching
    // position.
    EXPECT_EQ(t.findIndex("ball"), 2);
    EXPECT_EQ(t.bodyAt(0), "SPHERE "); // earlier positions stay
    ASSERT_EQ(t.size(), 3);
    // Names keep the spelling they were added with; case is ignored only when looking them up.
    EXPECT_EQ(t.nameAt(0), "Ball");
    t.clear();
    EXPECT_TRUE(t.empty());
    EXPECT_FALSE(t.contains("ball"));
}
