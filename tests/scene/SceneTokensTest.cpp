// The reader's tokens, line counting, keyword classification, identifiers and number reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scene/Scene.h"
#include "scene/SceneReader.h"

namespace {

struct Tok {
    std::string text;
    int line;
    bool operator==(const Tok&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Tok& t) {
    os << "{\"";
    for (char c : t.text) {
        if (c >= 32 && c < 127)
            os << c;
        else
            os << "\\x" << std::hex << int((unsigned char)c) << std::dec;
    }
    return os << "\", " << t.line << "}";
}

// Every token up to and including the end marker, each with the line reported for it.
std::vector<Tok> tokensOf(SceneReader& scene, const std::string& text) {
    scene.setInput(text);
    std::vector<Tok> out;
    for (int guard = 0; guard < 1000; ++guard) {
        std::string t = scene.readToken();
        out.push_back({t, scene.tokenLine});
        if (t == " " || t.empty()) break;
    }
    return out;
}

// A regex matching exactly the one line s (for the death tests).
std::string exactLine(const std::string& s) {
    std::string r = "^";
    for (char c : s) {
        if (std::string("\\.^$|()[]{}*+?#").find(c) != std::string::npos) r += '\\';
        r += c;
    }
    r += "\n$";
    return r;
}

} // namespace

TEST(SceneTokens, CutsTheInputIntoTokensWithTheirLines) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<Tok> tokens; // ends with the end marker
        int lineCounter;         // after the end marker
    };
    const Case cases[] = {
        {"comment before a keyword", "! comment\nSPHERE\n", {{"SPHERE", 2}, {" ", 2}}, 3},
        {"braces split tokens", "a{b}", {{"a", 1}, {"{", 1}, {"b", 1}, {"}", 1}, {" ", 1}}, 1},
        {"braces around a keyword", "{SPHERE}", {{"{", 1}, {"SPHERE", 1}, {"}", 1}, {" ", 1}}, 1},
        {"adjacent braces", "}{", {{"}", 1}, {"{", 1}, {" ", 1}}, 1},
        {"last token without a line end",
         "CUBE\nSPHERE",
         {{"CUBE", 1}, {"SPHERE", 2}, {" ", 2}},
         2},
        {"single last character", "x 7", {{"x", 1}, {"7", 1}, {" ", 1}}, 1},
        {"comment right after a token ends it",
         "CUBE!note\nSPHERE\n",
         {{"CUBE", 1}, {"SPHERE", 2}, {" ", 2}},
         3},
        {"comment does not glue lines", "ab!c\nd", {{"ab", 1}, {"d", 2}, {" ", 2}}, 2},
        {"comment running to the end", "a ! tail", {{"a", 1}, {" ", 1}}, 2},
        {"single character before a brace keeps the old line",
         "x\n5}",
         {{"x", 1}, {"5", 1}, {"}", 1}, {" ", 1}},
         2},
        {"longer token before a brace takes its line",
         "x\n55}",
         {{"x", 1}, {"55", 2}, {"}", 2}, {" ", 2}},
         2},
        {"CR LF counts once", "a\r\nb\r\n\r\nc\r\n", {{"a", 1}, {"b", 2}, {"c", 4}, {" ", 4}}, 5},
        {"every separator code",
         std::string("a\x07") + "b\x08" + "c\x09" + "d\x0b" + "e\x0c" + "f\x0d" + "g h",
         {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 1}, {"g", 1}, {"h", 1}, {" ", 1}},
         1},
        {"other control codes and high bytes are token characters",
         std::string("a\x01z \x1f\x7f \xc3\xa9\xff y\0q", 14),
         {{std::string("a\x01z"), 1},
          {"\x1f\x7f", 1},
          {"\xc3\xa9\xff", 1},
          {std::string("y\0q", 3), 1},
          {" ", 1}},
         1},
        {"quotes and hashes are ordinary",
         "\"a b\" #c",
         {{"\"a", 1}, {"b\"", 1}, {"#c", 1}, {" ", 1}},
         1},
        {"only separators and comments", " \t\n! one\r\n\n  !two\n \x0b", {{" ", 1}}, 5},
        {"empty input", "", {{" ", 1}}, 1},
        {"long token",
         std::string(300, 'q') + " z",
         {{std::string(300, 'q'), 1}, {"z", 1}, {" ", 1}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene model;
        SceneReader scene(model);
        EXPECT_EQ(tokensOf(scene, c.input), c.tokens);
        EXPECT_EQ(scene.lineCounter, c.lineCounter);
        // After the end marker only empty strings follow.
        EXPECT_EQ(scene.readToken(), "");
        EXPECT_EQ(scene.readToken(), "");
    }
}

TEST(SceneTokens, WithoutInputThereAreNoTokens) {
    Scene model;
    SceneReader scene(model);
    scene.input.clear();
    EXPECT_EQ(scene.readToken(), "");
}

TEST(SceneTokens, SetInputStartsAfreshAtLineOne) {
    Scene model;
    SceneReader scene(model);
    scene.setInput("a\n\nb\n");
    while (scene.readToken() != "") {
    }
    EXPECT_EQ(scene.lineCounter, 4);
    scene.setInput("c");
    EXPECT_EQ(scene.lineCounter, 1);
    EXPECT_EQ(scene.tokenLine, 1);
    EXPECT_EQ(scene.readToken(), "c");
    EXPECT_EQ(scene.readToken(), " ");
}

// A definition body placed in front of the rest: tokens continue through it and the line
// counters run on.
TEST(SceneTokens, PrependedTextIsReadBeforeTheRest) {
    Scene model;
    SceneReader scene(model);
    scene.setInput("USE a\nCUBE");
    EXPECT_EQ(scene.readToken(), "USE");
    EXPECT_EQ(scene.readToken(), "a");
    scene.input.prepend("SPHERE TORUS ");
    EXPECT_EQ(scene.readToken(), "SPHERE");
    EXPECT_EQ(scene.readToken(), "TORUS");
    EXPECT_EQ(scene.readToken(), "CUBE");
    EXPECT_EQ(scene.tokenLine, 2);
    EXPECT_EQ(scene.readToken(), " ");
}

// Line feeds and comments beyond the largest count leave it there instead of overflowing.
TEST(SceneTokens, LineCountStopsAtTheLargestInt) {
    Scene model;
    SceneReader scene(model);
    scene.setInput("a\n!c\nb\n\nd");
    scene.lineCounter = INT_MAX - 1;
    EXPECT_EQ(scene.readToken(), "a");
    EXPECT_EQ(scene.tokenLine, INT_MAX - 1);
    EXPECT_EQ(scene.readToken(), "b");
    EXPECT_EQ(scene.tokenLine, INT_MAX);
    EXPECT_EQ(scene.readToken(), "d");
    EXPECT_EQ(scene.tokenLine, INT_MAX);
    EXPECT_EQ(scene.lineCounter, INT_MAX);
}

TEST(SceneTokens, ClassifiesKeywordsCaseInsensitively) {
    struct Case {
        std::string token;
        TokenKind kind;
    };
    const Case cases[] = {
        {"SPHERE", TokenKind::Sphere},
        {"sPhErE", TokenKind::Sphere},
        {"sphere", TokenKind::Sphere},
        {"Sphere2", TokenKind::Identifier},
        {"SPHERES", TokenKind::Identifier},
        {"SPHER", TokenKind::Identifier},
        {"{", TokenKind::LeftBrace},
        {"}", TokenKind::RightBrace},
        {" ", TokenKind::EndOfInput},
        {"", TokenKind::Unrecognised},
        {"def", TokenKind::Def},
        {"Use", TokenKind::Use},
        {"retainSpecularReflection", TokenKind::RetainSpecularReflection},
        {"data/scenes/room.sdl", TokenKind::Identifier},
        {"../room.sdl", TokenKind::Unrecognised},
        {"2room", TokenKind::Unrecognised},
        {"1.5", TokenKind::Unrecognised},
        {"-", TokenKind::Unrecognised},
        {"a_b", TokenKind::Unrecognised},
        {std::string("SPHERE\0", 7), TokenKind::Unrecognised},
        {"\xc3\xa9t\xc3\xa9", TokenKind::Unrecognised},
        {std::string(40, 'A'), TokenKind::Identifier},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneReader::classifyToken(c.token), c.kind) << "[" << c.token << "]";
}

// The kinds are numbered in the keyword table's order; 0 is the identifier, 91 unused.
TEST(SceneTokens, KeywordKindsFollowTheTableOrder) {
    const std::string table =
        "INCLUDE LIGHT SPOTLIGHT IDENTITYAFFINE ROTATE TRANSLATE SCALE TRANSFORM PUSH POP "
        "MBCLEAR MBROTATE MBTRANSLATE MBSCALE MBENABLE MOTIONBLUR BUCKYBALL CONE CUBE CYLINDER "
        "DIAMOND DODECAHEDRON ICOSAHEDRON MESH OCTAHEDRON PYRAMID SPHERE TAPEREDCYLINDER TEAPOT "
        "TETRAHEDRON TORUS ONESHEETHYPERBOLOID TWOSHEETHYPERBOLOID ELLIPTICCYLINDER ELLIPTICCONE "
        "ELLIPTICPARABOLOID HYPERBOLICPARABOLOID PINCHEDSURFACEWITHHOLES PINCHEDSURFACEWITHLOBE "
        "FOURLOBES STEINERSROMANSURFACE TOOTHCUBE DIFFERENCE INTERSECTION UNION DEFAULTMATERIALS "
        "SURFACEROUGHNESS EMISSIVE AMBIENT DIFFUSE SPECULAR SPECULAREXPONENT LIGHTBACKFACES "
        "SPEEDOFLIGHT TRANSPARENCY REFLECTIVITY GLOSSSTRENGTH TRANSLUCENCYSTRENGTH PRIORITY "
        "RETAINAMBIENTCOLOR RETAINDIFFUSECOLOR RETAINSPECULARREFLECTION DISABLEREFRACTION "
        "EYEPOINT VIEWPOINT VIEWANGLE UPDIRECTION BACKGROUND GLOBALAMBIENT LIGHTATTENUATION "
        "ATMOSPHERICATTENUATION FOG SHADOWFEELEREPSILON REFLECTIVITYEPSILON TRANSPARENCYEPSILON "
        "MESHEPSILON ADAPTEDSHADOWCOMPUTATION MINREFLECTIVITY MINTRANSPARENCY MAXRECURSIONDEPTH "
        "SHOWEXTENTS SOLIDTEXTURE IMAGETEXTURE PROCEDURALTEXTURE FLATTEXTUREOFFSET { } DEF USE";
    std::istringstream words(table);
    std::string word;
    int number = 0;
    while (words >> word) {
        ++number;
        EXPECT_EQ(static_cast<int>(SceneReader::classifyToken(word)), number) << word;
    }
    EXPECT_EQ(number, 89);
    EXPECT_EQ(static_cast<int>(SceneReader::classifyToken(" ")), 90);
    EXPECT_EQ(static_cast<int>(TokenKind::Unused), 91);
    EXPECT_EQ(static_cast<int>(SceneReader::classifyToken("#")), 92);
}

// The fuzzers' dictionary must name every keyword, or they find the statements it lacks only
// by chance.
TEST(SceneTokens, TheFuzzDictionaryHoldsEveryKeyword) {
    std::ifstream dict(TEST_SOURCE_DIR "/tests/fuzz/sdl.dict");
    ASSERT_TRUE(dict) << "tests/fuzz/sdl.dict";
    std::set<int> kinds;
    std::string line;
    while (std::getline(dict, line)) {
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
        kinds.insert(static_cast<int>(SceneReader::classifyToken(line.substr(1, line.size() - 2))));
    }
    for (int kind = 1; kind <= 89; ++kind) EXPECT_TRUE(kinds.count(kind)) << "kind " << kind;
}

TEST(SceneTokens, Identifiers) {
    struct Case {
        std::string token;
        bool identifier;
    };
    const Case cases[] = {
        {"a", true},          {"Z9", true},        {"x-y.z/w", true},    {"SPHERE", true},
        {"data/a.sdl", true}, {"", false},         {"9", false},         {".a", false},
        {"/a", false},        {"-a", false},       {"a b", false},       {"a_b", false},
        {"a\"", false},       {"\xc3\xa9", false}, {"a\xc3\xa9", false}, {"{", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneReader::isIdentifier(c.token), c.identifier) << "[" << c.token << "]";
}

TEST(SceneTokens, GetDoubleReadsWholeTokensAsNumbers) {
    struct Case {
        const char* token;
        double value;
    };
    const Case cases[] = {
        {"1.5", 1.5}, {"-2e3", -2000},    {"+4", 4},        {".25", 0.25}, {"7.", 7},
        {"0", 0},     {"-0.5E-1", -0.05}, {"1e308", 1e308}, {"00012", 12}, {"3E+2", 300},
    };
    for (const Case& c : cases) {
        Scene model;
        SceneReader scene(model);
        scene.setInput(std::string("  ") + c.token + "\n");
        EXPECT_EQ(scene.getDouble(), c.value) << c.token;
    }
    // Numbers are tokens like any other: two on a line, then one after a brace.
    Scene model;
    SceneReader scene(model);
    scene.setInput("1 2{3}");
    EXPECT_EQ(scene.getDouble(), 1);
    EXPECT_EQ(scene.getDouble(), 2);
    EXPECT_EQ(scene.readToken(), "{");
    EXPECT_EQ(scene.getDouble(), 3);
}

TEST(SceneTokensDeathTest, MalformedNumbersEndTheProgramWithStatusOne) {
    const std::string error = "Scene::getDouble() -> error getting double at line #";
    const std::string bum = "Scene::getDouble() -> bum chars in double at line #";
    struct Case {
        std::string input;
        int skipTokens; // tokens read before the number is requested
        std::string message;
    };
    const Case cases[] = {
        {"\n\n1.5x\n", 0, bum + "3."}, {"x", 0, error + "1."},    {"a\nnan", 1, error + "2."},
        {"inf", 0, error + "1."},      {"-inf", 0, error + "1."}, {"1e999", 0, error + "1."},
        {"-1e999", 0, error + "1."},   {"0x10", 0, bum + "1."},   {"1.5.2", 0, bum + "1."},
        {"1,5", 0, bum + "1."},        {"-", 0, error + "1."},    {"1e", 0, error + "1."},
        {"1\n\n", 1, error + "1."}, // the end marker
        {"", 1, error + "1."},      // after the end marker: the empty token
        {"\n\n5 x", 1, error + "3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EXIT(
            {
                dup2(2, 1);
                Scene model;
                SceneReader scene(model);
                scene.setInput(c.input);
                for (int i = 0; i < c.skipTokens; ++i) scene.readToken();
                scene.getDouble();
                std::exit(0); // reaching here is the fault
            },
            testing::ExitedWithCode(1), exactLine(c.message));
    }
}
