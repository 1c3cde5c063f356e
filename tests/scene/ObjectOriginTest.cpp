// Every object made by the reader knows its statement: keyword, file, line, definition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/BooleanObject.h"
#include "objects/Primitive.h"
#include "objects/Sphere.h"
#include "scene/SceneTestSupport.h"

using scenetest::load;
using scenetest::relativeName;
using testsupport::TempDir;

namespace {

// "KEYWORD file:line DEF" of every primitive, in the order the scene holds them.
std::vector<std::string> origins(const Scene& scene) {
    std::vector<std::string> out;
    for (const auto& o : scene.objects) {
        std::vector<const Primitive*> prims;
        o->collectPrimitives(prims);
        for (const Primitive* p : prims) {
            const ObjectOrigin& g = p->origin;
            out.push_back(g.statement + " " + (g.file ? *g.file : "-") + ":" +
                          std::to_string(g.line) +
                          (g.definition.empty() ? "" : " " + g.definition));
        }
    }
    return out;
}

} // namespace

// A definition's objects carry the line the reader has reached when it reads them, as its
// messages do: a comment keeps the line end after a final USE unread until then.
TEST(ObjectOrigin, KeywordFileLineAndDefinition) {
    TempDir dir;
    dir.write("part.sdl", "DEF wheel { cylinder 1 }\n\nsphere\n");
    const std::string part = relativeName(dir, "part.sdl");
    const auto l = load(dir,
                        "Sphere\n"                     // 1: the keyword as written
                        "TAPEREDCYLINDER\n 0.5\n 1\n"  // 2: the keyword's line, not the last
                        "DEF ball { SPHERE }\n"        // 5
                        "DEF pair { USE ball CUBE }\n" // 6
                        "! a comment\n"                // 7
                        "USE ball USE pair !\n"        // 8: a definition's objects, its USE
                        "UNION CUBE\n SPHERE\n"        // 9, 10: the operands of CSG
                        "INCLUDE " +
                            part +                 // 11: objects of another file, its names
                            "\nUSE wheel CONE 1\n" // 12: an included definition used here
    );
    ASSERT_TRUE(l.scene->isLoaded()) << l.output;
    const std::string f = l.file;
    const std::vector<std::string> expected = {
        "Sphere " + f + ":1",          "TAPEREDCYLINDER " + f + ":2",
        "SPHERE " + f + ":8 ball",
        "SPHERE " + f + ":8 ball", // pair uses ball: the innermost definition names it
        "CUBE " + f + ":8 pair",       "CUBE " + f + ":9",
        "SPHERE " + f + ":10",         "sphere " + part + ":3",
        "cylinder " + f + ":12 wheel", "CONE " + f + ":12",
    };
    EXPECT_EQ(origins(*l.scene), expected) << l.output;
}

TEST(ObjectOrigin, ObjectsMadeInCodeHaveNone) {
    Sphere s;
    EXPECT_TRUE(s.origin.statement.empty());
    EXPECT_FALSE(s.origin.file);
    EXPECT_EQ(s.origin.line, 0);
}
