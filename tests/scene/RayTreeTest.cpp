// The ray tree the shading reports to a recorder: every ray once, nested as traced, with its
// hit, medium and colour, and the shading itself unchanged by the recording.
#include <gtest/gtest.h>

#include <string>

#include "math/Random.h"
#include "objects/Primitive.h"
#include "scene/RayTree.h"
#include "scene/SceneTestSupport.h"

using scenetest::load;
using testsupport::TempDir;

namespace {

// A glass ball (from a definition) in front of a mirror, two lights, rough glass so that the
// shading draws random numbers. The comment keeps the line end after the USE unread while the
// body is read, so its objects come from that line.
const char* const GLASS_AND_MIRROR = "LIGHT 0 5 0 1 1 1\n"
                                     "LIGHT 5 0 -1 0.5 0.5 0.5\n"
                                     "TRANSPARENCY 0.8 SPEEDOFLIGHT 0.7 PRIORITY 2\n"
                                     "SURFACEROUGHNESS 0.01\n"
                                     "DEF glass { PUSH TRANSLATE 0 0 -4 SPHERE POP }\n"
                                     "USE glass !\n"
                                     "SURFACEROUGHNESS 0\n"
                                     "TRANSPARENCY 0 SPEEDOFLIGHT 1 PRIORITY 0 REFLECTIVITY 0.5\n"
                                     "PUSH TRANSLATE 0 0 -10 SCALE 5 5 0.1 CUBE POP\n";

Ray primary(const Vector3D& dir) {
    Ray r(Point3D(0, 0, 0), dir);
    r.dir.normalize();
    r.recurseLevel = 1;
    return r;
}

} // namespace

TEST(RayTree, RecordsEveryRayOnceWithoutChangingTheShading) {
    TempDir dir;
    const auto l = load(dir, GLASS_AND_MIRROR);
    const Scene& scene = *l.scene;
    ASSERT_EQ(scene.objects.size(), 2u) << l.output;

    for (const Vector3D dir : {Vector3D(0, 0, -1), Vector3D(0.05, 0.02, -1), Vector3D(0, 1, 0)}) {
        seedRandom(5);
        TraceContext plain(scene);
        const ColorRGB expected = scene.shade(primary(dir), plain);
        const RandomState after = getRandomState();

        seedRandom(5);
        TraceContext recorded(scene);
        RayTree tree(scene);
        recorded.rayTree = &tree;
        const ColorRGB colour = scene.shade(primary(dir), recorded);
        const RandomState afterRecording = getRandomState();

        EXPECT_EQ(colour.r, expected.r);
        EXPECT_EQ(colour.g, expected.g);
        EXPECT_EQ(colour.b, expected.b);
        EXPECT_EQ(recorded.rayCount, plain.rayCount);
        EXPECT_EQ(afterRecording.x0, after.x0) << "the recorder draws no random numbers";
        // Every ray counted is in the tree: shaded rays and simple shadow feelers alike.
        const auto& nodes = tree.getNodes();
        ASSERT_EQ(nodes.size(), plain.rayCount);
        ASSERT_FALSE(nodes.empty());
        EXPECT_EQ(nodes[0].kind, RayTreeNode::Kind::Primary);
        EXPECT_EQ(nodes[0].parent, -1);
        EXPECT_EQ(nodes[0].colour.r, expected.r);
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            const RayTreeNode& n = nodes[i];
            ASSERT_GE(n.parent, 0) << i;
            ASSERT_LT(std::size_t(n.parent), i) << "a ray's parent comes before it";
            const RayTreeNode& p = nodes[std::size_t(n.parent)];
            EXPECT_TRUE(p.hit) << "only hits cast further rays";
            if (n.kind == RayTreeNode::Kind::ShadowFeeler) {
                EXPECT_EQ(n.level, p.level);
            } else {
                EXPECT_EQ(n.level, p.level + 1);
                EXPECT_NE(n.kind, RayTreeNode::Kind::Primary);
            }
        }
    }
}

TEST(RayTree, TheGlassBallsTreeInDetail) {
    TempDir dir;
    const auto l = load(dir, GLASS_AND_MIRROR);
    const Scene& scene = *l.scene;
    const GeometricObject* glass = scene.objects[0].get();
    const GeometricObject* mirror = scene.objects[1].get();
    TraceContext ctx(scene);
    RayTree tree(scene);
    ctx.rayTree = &tree;
    scene.shade(primary(Vector3D(0, 0, -1)), ctx);
    const auto& n = tree.getNodes();

    // The primary ray enters the ball; two feelers, then the ray that goes on inside it.
    ASSERT_GE(n.size(), 6u);
    EXPECT_EQ(n[0].object, glass);
    EXPECT_TRUE(n[0].entering);
    EXPECT_NEAR(n[0].t, 3, 1e-9);
    EXPECT_TRUE(n[0].inside.empty());
    EXPECT_EQ(n[1].kind, RayTreeNode::Kind::ShadowFeeler);
    EXPECT_EQ(n[1].light, 0);
    EXPECT_EQ(n[2].kind, RayTreeNode::Kind::ShadowFeeler);
    EXPECT_EQ(n[2].light, 1);
    EXPECT_EQ(n[3].kind, RayTreeNode::Kind::Transmitted);
    EXPECT_EQ(n[3].parent, 0);
    ASSERT_EQ(n[3].inside.size(), 1u);
    EXPECT_EQ(n[3].inside[0], glass);
    EXPECT_EQ(n[3].object, glass);
    EXPECT_FALSE(n[3].entering);
    // Out of the ball again, on to the mirror, which reflects.
    bool mirrorReflects = false;
    for (std::size_t i = 4; i < n.size(); ++i)
        if (n[i].kind == RayTreeNode::Kind::Reflected &&
            n[std::size_t(n[i].parent)].object == mirror)
            mirrorReflects = true;
    EXPECT_TRUE(mirrorReflects);

    const std::string text = formatRayTree(tree);
    const std::string ball = "SPHERE (" + l.file + ":6, DEF glass)";
    EXPECT_EQ(text.rfind("primary ray, level 1: origin (0, 0, 0), direction (0, 0, -1)\n"
                         "  hits " +
                             ball + " at t 3, point (0, 0, -3), normal ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("  shadow feeler, level 1: origin "), std::string::npos) << text;
    EXPECT_NE(text.find(", to light 1 at (0, 5, 0), visibility "), std::string::npos) << text;
    EXPECT_NE(text.find("  transmitted ray, level 2: origin "), std::string::npos) << text;
    EXPECT_NE(text.find("    inside: " + ball + " priority 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("reflected ray, level 4"), std::string::npos) << text;
    EXPECT_NE(text.find("CUBE (" + l.file + ":9)"), std::string::npos) << text;

    // The lines: one per ray and feeler, and a normal per hit.
    std::size_t hits = 0;
    for (const RayTreeNode& node : n) hits += node.hit;
    EXPECT_EQ(rayTreeSegments(tree).size(), n.size() + hits);
}

TEST(RayTree, AMissAndAFullTree) {
    TempDir dir;
    const auto l = load(dir, GLASS_AND_MIRROR);
    const Scene& scene = *l.scene;
    {
        TraceContext ctx(scene);
        RayTree tree(scene);
        ctx.rayTree = &tree;
        scene.shade(primary(Vector3D(0, 1, 0)), ctx);
        EXPECT_EQ(formatRayTree(tree),
                  "primary ray, level 1: origin (0, 0, 0), direction (0, 1, 0)\n"
                  "  hits nothing\n"
                  "  inside: nothing\n"
                  "  returns (0, 0, 0.3)\n");
    }
    // Beyond its capacity the tree counts the rays it leaves out, and its structure stays.
    TraceContext ctx(scene);
    RayTree tree(scene, 3);
    ctx.rayTree = &tree;
    scene.shade(primary(Vector3D(0, 0, -1)), ctx);
    ASSERT_EQ(tree.getNodes().size(), 3u);
    EXPECT_EQ(tree.getUnrecorded(), ctx.rayCount - 3);
    EXPECT_NE(formatRayTree(tree).find(std::to_string(ctx.rayCount - 3) +
                                       " more rays were traced and not recorded.\n"),
              std::string::npos);
}
