// The limits of one read: nesting counted over INCLUDEd files (and the stack it takes), PUSH
// depth, the budgets of the whole read (objects, lights, expansions, INCLUDE statements, scene
// text) and a read that runs out of memory. The hostile files are under tests/data/scene.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "scene/ReadListener.h"
#include "scene/ReaderLimits.h"
#include "scene/SceneReader.h"
#include "scene/SceneTestSupport.h"

using scenetest::loadingLines;
using scenetest::parserMessage;
using scenetest::relativeName;
using testsupport::TempDir;

namespace {

const std::string data = "tests/data/scene/";

// Keeps the problems, and the lowest stack address any of them was told from.
class Recorder : public ReadListener {
public:
    std::vector<ReadProblem> problems;
    std::uintptr_t lowest = UINTPTR_MAX;
    void problem(const ReadProblem& p) override {
        lowest = std::min(lowest, reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        problems.push_back(p);
    }
};

struct Read {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Recorder heard;
    std::string output;
};

Read readScene(const std::string& file) {
    Read r;
    r.output = testsupport::captureStdout([&] { r.scene->readFromFile(file, &r.heard); });
    return r;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

} // namespace

TEST(ReaderLimits, CsgNestingCountsOverIncludedFiles) {
    // 199 nodes open in each of 11 files, each file included inside the last one's nodes: the
    // second UNION of the second file is the 201st level. The first file goes on after the
    // INCLUDE and completes its own nodes.
    const Read r = readScene(data + "csg-include/u00.sdl");
    EXPECT_EQ(r.output,
              "Loading SDL-file [" + data + "csg-include/u00.sdl]...\n" +
                  loadingLines("u01.sdl", 0,
                               parserMessage("CSG objects nested deeper than 200 levels", 3)) +
                  "  -> 1 geometric objects loaded for [" + data + "csg-include/u00.sdl].\n");
    ASSERT_EQ(r.heard.problems.size(), 1u);
    EXPECT_EQ(r.heard.problems[0].kind, ProblemKind::Stop);
    EXPECT_EQ(r.heard.problems[0].where.file, data + "csg-include/u01.sdl");
    EXPECT_EQ(r.heard.problems[0].where.line, 3);
    EXPECT_FALSE(r.heard.problems[0].stopsEveryFile);
    EXPECT_EQ(r.scene->objects.size(), 1u);
}

TEST(ReaderLimits, PushDepthIsBoundedOverIncludedFiles) {
    TempDir dir;
    struct Case {
        std::string main, included;
        std::string messages; // of the included file, which is read after the main file's PUSHes
        std::size_t objects;
    } cases[] = {
        // 10000 open: the limit itself.
        {repeated("PUSH ", 9999), "PUSH SPHERE", "", 2},
        {repeated("PUSH ", 9999), "PUSH PUSH SPHERE",
         parserMessage("PUSH nested deeper than 10000 levels", 1), 1},
        // A POP makes room again.
        {repeated("PUSH ", 9999) + "POP", "PUSH PUSH SPHERE", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.included);
        dir.write("inc.sdl", c.included + "\n");
        dir.write("main.sdl", c.main + "\nINCLUDE " + relativeName(dir, "inc.sdl") + "\nSPHERE\n");
        const Read r = readScene(relativeName(dir, "main.sdl"));
        EXPECT_EQ(r.output, loadingLines(relativeName(dir, "main.sdl"), 1,
                                         loadingLines(relativeName(dir, "inc.sdl"),
                                                      c.messages.empty() ? 1 : 0, c.messages)));
        EXPECT_EQ(r.scene->objects.size(), c.objects);
    }

    // 2^39 x 1000 PUSH statements from 6 KB: the reading stops at the limit, in a few
    // megabytes.
    const Read bomb = readScene(data + "push-bomb.sdl");
    EXPECT_EQ(bomb.output, loadingLines(data + "push-bomb.sdl", 0,
                                        parserMessage("PUSH nested deeper than 10000 levels", 43)));
    ASSERT_EQ(bomb.heard.problems.size(), 1u);
    EXPECT_EQ(bomb.heard.problems[0].kind, ProblemKind::Stop);
    EXPECT_EQ(bomb.heard.problems[0].brief, "PUSH nested too deeply");
    EXPECT_FALSE(bomb.heard.problems[0].stopsEveryFile);
    EXPECT_EQ(bomb.heard.problems[0].where.line, 2);          // in the body of a0
    EXPECT_EQ(bomb.heard.problems[0].expansions.size(), 40u); // a39 down to a0
}

namespace {

// Reads file on a thread of its own with a stack of the given size, so that a reader that
// needs more than that crashes the test instead of passing on the 8 MB main stack.
struct ThreadRead {
    const std::string* file;
    Read result;
};

void readOnSmallStack(ThreadRead& job, std::size_t stackBytes) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        auto* j = static_cast<ThreadRead*>(p);
        j->result.scene->readFromFile(*j->file, &j->result.heard);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// The stack a read took down to the first problem told: from the frame of readFromFile's
// caller to that of the listener.
std::uintptr_t stackUsed(const std::string& file) {
    Read r;
    std::uintptr_t top = 0;
    testsupport::captureStdout([&] {
        top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        r.scene->readFromFile(file, &r.heard);
    });
    EXPECT_FALSE(r.heard.problems.empty()) << file;
    return top - r.heard.lowest;
}

} // namespace

TEST(ReaderLimits, StackPerLevelAtTheNestingLimits) {
    // The reader recurses once per open CSG node and once per INCLUDE being read; both depths
    // are bounded, so its stack is too. Each level's cost is measured from where a problem is
    // told (an unknown keyword, or the refused 201st level) at the deepest point.
    TempDir dir;
    // Built without "f" + ..., which GCC 12 warns about.
    auto file = [](int i) {
        std::string n = std::to_string(i);
        n.insert(0, 1, 'f');
        return n.append(".sdl");
    };
    auto name = [&](int i) { return relativeName(dir, file(i)); };

    dir.write("flat.sdl", "what\n");
    const double flat = double(stackUsed(relativeName(dir, "flat.sdl")));

    dir.write("csg.sdl", repeated("UNION\n", 201) + repeated("SPHERE\n", 202));
    const double perCsgLevel = (double(stackUsed(relativeName(dir, "csg.sdl"))) - flat) / 200;

    // 64 files open, the innermost at include depth 63.
    for (int i = 0; i < 64; ++i)
        dir.write(file(i), i < 63 ? "INCLUDE " + name(i + 1) + "\n" : std::string("what\n"));
    const double perInclude = (double(stackUsed(name(0))) - flat) / 63;

    RecordProperty("stackBytesPerCsgLevel", std::to_string(perCsgLevel));
    RecordProperty("stackBytesPerIncludeLevel", std::to_string(perInclude));
    std::cout << "reader: " << perCsgLevel << " bytes of stack per CSG level, " << perInclude
              << " per INCLUDE level, " << flat << " at the top\n";

    // Both limits at once: 63 files with 3 nodes open each, the 64th with 11 more, a mesh
    // file and numbers read inside them, and then the refused 201st level. It must fit a stack
    // of 2 MB, a quarter of the main thread's, in every build.
    for (int i = 0; i < 64; ++i)
        dir.write(file(i), i < 63 ? repeated("UNION\n", 3) + "INCLUDE " + name(i + 1) + "\n" +
                                        repeated("SPHERE\n", 4)
                                  : repeated("UNION\n", 11) + "TRANSLATE 1 2 3 MESH " +
                                        relativeName(dir, "m.3dm") + " 0\nUNION SPHERE SPHERE\n");
    dir.write("m.3dm", "4 1\n0 0 0 1 0 0 0 1 0 0 0 1\n3 0 1 2\n");
    const std::string first = name(0);
    ThreadRead job{&first, {}};
    testsupport::captureStdout([&] { readOnSmallStack(job, std::size_t(2) << 20); });
    ASSERT_EQ(job.result.heard.problems.size(), 1u);
    EXPECT_EQ(job.result.heard.problems[0].brief, "CSG objects nested too deeply");
    EXPECT_EQ(job.result.heard.problems[0].where.file, name(63));
    EXPECT_EQ(job.result.scene->objects.size(), 63u);
    EXPECT_LT(perCsgLevel * MAX_CSG_DEPTH + perInclude * MAX_INCLUDE_DEPTH, 1 << 20);
}

TEST(ReaderLimits, BudgetsHoldForTheWholeRead) {
    // Each file of the fan-out includes the next one twice: 2^28 reads. The 10001st INCLUDE
    // stops every file; only the open files' closing lines follow.
    const Read fan = readScene(data + "include-fanout/f00.sdl");
    const std::string refused = parserMessage("more than 10000 INCLUDE statements [f21.sdl]", 3);
    const std::size_t at = fan.output.find(refused);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(count(fan.output, "Loading SDL-file ["), 10001);
    EXPECT_EQ(count(fan.output.substr(at), "\n"), 1 + 21) << fan.output.substr(at);
    ASSERT_EQ(fan.heard.problems.size(), 1u);
    EXPECT_EQ(fan.heard.problems[0].kind, ProblemKind::Stop);
    EXPECT_TRUE(fan.heard.problems[0].stopsEveryFile);
    EXPECT_EQ(fan.heard.problems[0].where.file, data + "include-fanout/f20.sdl");

    // Refused INCLUDE statements count too: each prints a message.
    TempDir dir;
    const std::string self = relativeName(dir, "self.sdl");
    std::string sdl = "DEF i0 { INCLUDE " + self + " }\n";
    for (int i = 1; i < 15; ++i)
        sdl += "DEF i" + std::to_string(i) + " { USE i" + std::to_string(i - 1) + " USE i" +
               std::to_string(i - 1) + " }\n";
    dir.write("self.sdl", sdl + "USE i14\n");
    const Read circular = readScene(self);
    EXPECT_EQ(count(circular.output, "circular inclusion"), int(MAX_INCLUDES));
    EXPECT_EQ(circular.heard.problems.size(), std::size_t(MAX_INCLUDES) + 1);
    EXPECT_EQ(circular.heard.problems.back().brief, "too many INCLUDE statements");

    // A DEF doubling of an INCLUDE of an expansion bomb: the first INCLUDE spends the
    // expansions of the whole read, and nothing is read after it.
    const Read bomb = readScene(data + "include-bomb/main.sdl");
    EXPECT_EQ(bomb.output,
              loadingLines(data + "include-bomb/main.sdl", 0,
                           loadingLines("bomb.sdl", 0,
                                        parserMessage("definition [d2] expands too often", 24))));
    ASSERT_EQ(bomb.heard.problems.size(), 1u);
    EXPECT_EQ(bomb.heard.problems[0].where.file, data + "include-bomb/bomb.sdl");

    // Ten lights doubled twenty times: the 10001st stops the reading; the sphere after them is
    // not made.
    const Read lights = readScene(data + "light-bomb.sdl");
    EXPECT_EQ(lights.output, loadingLines(data + "light-bomb.sdl", 0,
                                          parserMessage("more than 10000 lights", 24)));
    EXPECT_EQ(lights.scene->lights.size(), std::size_t(MAX_LIGHTS));
    EXPECT_TRUE(lights.scene->objects.empty());
    ASSERT_EQ(lights.heard.problems.size(), 1u);
    EXPECT_EQ(lights.heard.problems[0].brief, "too many lights");
}

TEST(ReaderLimits, ObjectsAndSceneTextAreCountedOverIncludedFiles) {
    TempDir dir;
    const std::string inc = relativeName(dir, "inc.sdl");
    dir.write("inc.sdl", "SPHERE SPHERE SPHERE\n");
    const std::string main = relativeName(dir, "main.sdl");
    dir.write("main.sdl", "INCLUDE " + inc + "\nINCLUDE " + inc + "\nSPHERE\n");

    // Five objects allowed: the second included file makes two, and its third object stops
    // every file, the main file's sphere after it too.
    const long savedObjects = readerObjectLimit;
    readerObjectLimit = 5;
    const Read objects = readScene(main);
    readerObjectLimit = savedObjects;
    EXPECT_EQ(objects.output,
              loadingLines(main, 0,
                           loadingLines(inc, 3) +
                               loadingLines(inc, 2, parserMessage("more than 5 objects", 1))));
    EXPECT_EQ(objects.scene->objects.size(), 5u);

    // 2^21 spheres in one place from 600 bytes: only the object budget bounds them (at its
    // real size the expansions run out first, near half a million).
    readerObjectLimit = 1000;
    const Read spheres = readScene(data + "sphere-doubling.sdl");
    readerObjectLimit = savedObjects;
    EXPECT_EQ(spheres.scene->objects.size(), 1000u);
    ASSERT_EQ(spheres.heard.problems.size(), 1u);
    EXPECT_EQ(spheres.heard.problems[0].message,
              "Scene::getGeometricObject() -> more than 1000 objects at line #25.");
    EXPECT_TRUE(spheres.heard.problems[0].stopsEveryFile);

    // Room for the main file and one included file, not for the second: that INCLUDE is
    // refused at its file name, in the main file, and the reading of every file stops.
    const std::size_t room = testsupport::readFile(main).size() + 21 + 20;
    const std::size_t savedText = readerSceneTextLimit;
    readerSceneTextLimit = room;
    const Read text = readScene(main);
    readerSceneTextLimit = savedText;
    EXPECT_EQ(text.output, loadingLines(main, 0,
                                        loadingLines(inc, 3) +
                                            parserMessage("more than " + std::to_string(room) +
                                                              " bytes of scene files [" + inc + "]",
                                                          2)));
    ASSERT_EQ(text.heard.problems.size(), 1u);
    EXPECT_EQ(text.heard.problems[0].kind, ProblemKind::Stop);
    EXPECT_EQ(text.heard.problems[0].where.file, main);
    EXPECT_EQ(text.heard.problems[0].where.line, 2);
    EXPECT_EQ(text.scene->objects.size(), 3u);
}

namespace {
// Memory runs out where the scene names its second file.
class MemoryRunsOut : public Recorder {
public:
    int named = 0;
    void fileNamed(const std::string&, const std::string&) override {
        if (++named == 2) throw std::bad_alloc();
    }
};
} // namespace

TEST(ReaderLimits, AReadThatRunsOutOfMemorySaysSoAndLeavesNothing) {
    TempDir dir;
    const std::string inner = relativeName(dir, "inner.sdl");
    dir.write("inner.sdl", "SPHERE\nLIGHT 0 0 0 1 1 1\nINCLUDE " + inner + "x\n");
    dir.write("inner.sdlx", "CUBE\n");
    const std::string main = relativeName(dir, "main.sdl");
    dir.write("main.sdl", "DEF a { CUBE }\nSPHERE\nINCLUDE " + inner + "\nSPHERE\n");

    Scene scene;
    MemoryRunsOut heard;
    const std::string out = testsupport::captureStdout([&] { scene.readFromFile(main, &heard); });
    EXPECT_EQ(out, "Loading SDL-file [" + main + "]...\nLoading SDL-file [" + inner +
                       "]...\nScene::readFromFile() -> not enough memory to read the scene [" +
                       main + "].\n");
    EXPECT_FALSE(scene.isLoaded());
    EXPECT_TRUE(scene.objects.empty());
    EXPECT_TRUE(scene.lights.empty());
    EXPECT_TRUE(scene.definitions.empty());
    ASSERT_EQ(heard.problems.size(), 1u);
    EXPECT_EQ(heard.problems[0].kind, ProblemKind::Stop);
    EXPECT_EQ(heard.problems[0].brief, "not enough memory to read the scene");
    EXPECT_TRUE(heard.problems[0].stopsEveryFile);
    // The outermost file's statement that was being carried out.
    EXPECT_EQ(heard.problems[0].where.file, main);
    EXPECT_EQ(heard.problems[0].where.line, 3);

    // The next read starts afresh.
    const std::string again = testsupport::captureStdout([&] { scene.readFromFile(inner); });
    EXPECT_EQ(again.find("memory"), std::string::npos) << again;
    EXPECT_TRUE(scene.isLoaded());
    EXPECT_EQ(scene.objects.size(), 2u);
}
