// The reader's tokens, line counting, keyword classification, identifiers and number reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scene/Scene.h"
#include "scene/SceneReader.h"

namespace {

// One token as the tests compare it: its exact bytes, which may include NUL, and the line the
// reader reported for it.
struct Tok {
    std::string text;
    int line;
    // Comparing both members by default is what lets EXPECT_EQ compare whole vectors of tokens in
    // one step.
    bool operator==(const Tok&) const = default;
};

// Printer for failed comparisons. Bytes outside printable ASCII come out in hex, so a stray NUL or
// a high byte in a token can be seen in the test log.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
    os << "{\"";
    for (char c : t.text) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test, so they
        // take the hex branch too. The cast there keeps 0xff printing as ff and not as a
        // sign-extended ffffffff.
        if (c >= 32 && c < 127)
            os << c;
        else
            os << "\\x" << std::hex << int((unsigned char)c) << std::dec;
    }
    // The line prints in decimal because each hex byte above switches the stream back to std::dec.
    return os << "\", " << t.line << "}";
}

// Every token up to and including the end marker, each with the line reported for it.
std::vector<Tok> tokensOf(SceneReader& scene, const std::string& text) {
    // Replaces whatever the reader held and restarts its line counters, so the lines collected
    // here count from 1.
    scene.setInput(text);
    std::vector<Tok> out;
    // The bound turns a reader that never delivers its end marker into a failed comparison instead
    // of a hanging test.
    for (int guard = 0; guard < 1000; ++guard) {
        std::string t = scene.readToken();
        // tokenLine describes the token just read and changes with the next call, so it has to be
        // picked up here.
        out.push_back({t, scene.tokenLine});
        // A single space marks the end; it cannot be confused with a token because a space
        // separates tokens. An empty string also stops the loop, but only after being stored, so a
        // missing marker shows up in the comparison.
        if (t == " " || t.empty()) break;
    }
    return out;
}

// A regex matching exactly the one line s (for the death tests).
std::string exactLine(const std::string& s) {
    // The anchors matter because the death test searches for the pattern anywhere in the output.
    // Without them, extra text before or after the message would go unnoticed.
    std::string r = "^";
    for (char c : s) {
        // Puts a backslash before regex metacharacters so that they match themselves: "a.b"
        // becomes "^a\.b\n$". The messages contain "()" and ".", which would otherwise be a group
        // and a wildcard.
        if (std::string("\\.^$|()[]{}*+?#").find(c) != std::string::npos) r += '\\';
        r += c;
    }
    r += "\n$";
    return r;
}

} // namespace

// Compares the full token list of each input and then the line counter, which may differ: the end
// marker keeps the last token's line, while the counter has moved past the trailing line feeds.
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
    // Each case gets its own model and reader, so no counter or leftover input reaches the next
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene model;
        SceneReader scene(model);
        EXPECT_EQ(tokensOf(scene, c.input), c.tokens);
        // Must follow tokensOf, since the expected count is the one reached once the end marker
        // has been delivered.
        EXPECT_EQ(scene.lineCounter, c.lineCounter);
        // After the end marker only empty strings follow.
        EXPECT_EQ(scene.readToken(), "");
        // Asked twice to show that the state after the end is stable and the marker does not come
        // back.
        EXPECT_EQ(scene.readToken(), "");
    }
}

// Cleared input differs from empty input: setInput("") still yields the end marker once, whereas
// here the very first read returns the empty string.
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
    // Reads past the end marker to the empty string, so the second setInput is tried on a fully
    // used up reader.
    while (scene.readToken() != "") {
    }
    // Three line feeds from a start of 1 give 4, a value that would show if the next setInput did
    // not reset it.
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
    // Reading "a" also consumes the line feed after it, so the prepended text lands directly
    // before CUBE.
    Scene model;
    SceneReader scene(model);
    scene.setInput("USE a\nCUBE");
    EXPECT_EQ(scene.readToken(), "USE");
    EXPECT_EQ(scene.readToken(), "a");
    // The space at the end is needed: without it TORUS would join the rest and be read as
    // TORUSCUBE.
    scene.input.prepend("SPHERE TORUS ");
    EXPECT_EQ(scene.readToken(), "SPHERE");
    EXPECT_EQ(scene.readToken(), "TORUS");
    EXPECT_EQ(scene.readToken(), "CUBE");
    // The two prepended words add no lines; the 2 comes from the line feed after "a".
    EXPECT_EQ(scene.tokenLine, 2);
    EXPECT_EQ(scene.readToken(), " ");
}

// Text placed in front of the rest is no boundary for the tokens: a token or a comment runs on
// into the rest, and the rules that look at the next character or at where a character came
// from (the file, or an expansion) see the character that really comes next.
TEST(SceneTokens, TokensAndCommentsRunOnAcrossTextPlacedInFront) {
    // Adds the origin to the text and line, because the line rules differ between characters of
    // the file and those of an expansion.
    struct Tok3 {
        std::string text;
        int line;
        int origin; // of the last character read with the token
        bool operator==(const Tok3&) const = default;
    };
    struct Case {
        const char* name;
        std::string text;
        std::string prepended; // after the first token
        bool fromExpansion;
        std::vector<Tok3> tokens; // after the prepending, up to the end marker
        int lineCounter;
    };
    // Origins are numbered from 0 in a new reader, while -1 stands for the file's own text. The
    // loop below asserts this number before relying on it.
    const int e = 0; // the expansion's origin
    const Case cases[] = {
        {"a token joins the rest", "a\nCUBE", "SPH", false, {{"SPHCUBE", 2, -1}, {" ", 2, -1}}, 2},
        {"a token from an expansion joins the rest",
         "a\nCUBE x",
         "SPH",
         true,
         {{"SPHCUBE", 2, -1}, {"x", 2, -1}, {" ", 2, -1}},
         2},
        {"the separator ending a token comes from the rest",
         "a\n b",
         "x",
         true,
         {{"x", 2, -1}, {"b", 2, -1}, {" ", 2, -1}},
         2},
        {"a separator of its own",
         "a\n b",
         "x ",
         true,
         {{"x", 2, e}, {"b", 2, -1}, {" ", 2, -1}},
         2},
        {"a comment of the file runs into the rest and counts one line",
         "a\nCUBE\nSPHERE",
         "! note",
         false,
         {{"SPHERE", 3, -1}, {" ", 3, -1}},
         3},
        {"a comment of an expansion counts no line",
         "a\nCUBE\nSPHERE",
         "! note",
         true,
         {{"SPHERE", 2, -1}, {" ", 2, -1}},
         2},
        {"a single character of the file before a brace of the rest keeps the old line",
         "a\n{",
         "x",
         false,
         {{"x", 1, -1}, {"{", 1, -1}, {" ", 1, -1}},
         2},
        {"a single character of an expansion before a brace takes the line",
         "a\n{",
         "x",
         true,
         {{"x", 2, e}, {"{", 2, -1}, {" ", 2, -1}},
         2},
        {"a line feed of an expansion counts no line",
         "a\nb",
         "x\ny\n",
         true,
         {{"x", 2, e}, {"y", 2, e}, {"b", 2, -1}, {" ", 2, -1}},
         2},
        {"the end of an expansion before the end of the file",
         "a\n",
         "x",
         true,
         {{"x", 2, e}, {" ", 2, e}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene model;
        SceneReader scene(model);
        scene.setInput(c.text);
        // This read also takes the line feed, so the counter stands at 2 and the prepended text
        // meets the first character of the second line. Were it to fail, the prepending would
        // happen at the wrong place, hence ASSERT.
        ASSERT_EQ(scene.readToken(), "a");
        if (c.fromExpansion) {
            // The origin has to be registered before the text that refers to it is prepended.
            const int origin = scene.input.addOrigin(0, -1);
            ASSERT_EQ(origin, e);
            scene.input.prepend(c.prepended, origin);
        } else {
            // Text prepended without an origin is treated as the file's own, so its comments count
            // lines.
            scene.input.prepend(c.prepended);
        }
        std::vector<Tok3> got;
        for (int guard = 0; guard < 20; ++guard) {
            const std::string t = scene.readToken();
            // The line and origin are both read before the next token, which would overwrite them.
            got.push_back({t, scene.tokenLine, scene.input.currentOrigin()});
            if (t == " " || t.empty()) break;
        }
        EXPECT_EQ(got.size(), c.tokens.size());
        // Stops at the shorter list, so a wrong token count is reported above without reading out
        // of bounds here. The fields are printed by hand because Tok3 has no stream operator.
        for (std::size_t i = 0; i < got.size() && i < c.tokens.size(); ++i)
            EXPECT_EQ(got[i], c.tokens[i])
                << i << ": [" << got[i].text << "] " << got[i].line << " " << got[i].origin;
        EXPECT_EQ(scene.lineCounter, c.lineCounter);
    }
}

// A token is placed where its first character was written, also when it runs on into the rest.
TEST(SceneTokens, ATokenIsPlacedAtItsFirstCharacter) {
    Scene model;
    SceneReader scene(model);
    // Kept in a shared pointer so that the test can compare the address in the mark, not merely
    // the name.
    auto file = std::make_shared<const std::string>("defs.sdl");
    scene.setInput("a\nCUBE  x");
    ASSERT_EQ(scene.readToken(), "a");
    EXPECT_EQ(scene.mark().line, 1);
    EXPECT_EQ(scene.mark().column, 1);
    scene.input.prepend(" \n  SPH", scene.input.addOrigin(0, -1), {file, 7, 3});
    ASSERT_EQ(scene.readToken(), "SPHCUBE");
    EXPECT_EQ(scene.mark().origin, 0);
    EXPECT_EQ(scene.mark().file, file.get());
    EXPECT_EQ(scene.mark().line, 8);
    EXPECT_EQ(scene.mark().column, 3);
    ASSERT_EQ(scene.readToken(), "x");
    EXPECT_EQ(scene.mark().origin, -1);
    EXPECT_EQ(scene.mark().line, 2);
    EXPECT_EQ(scene.mark().column, 7);
    ASSERT_EQ(scene.readToken(), " ");
    EXPECT_EQ(scene.mark().line, 2);
    // The end marker is placed one column past the last character.
    EXPECT_EQ(scene.mark().column, 8);
}

// Line feeds and comments beyond the largest count leave it there instead of overflowing.
TEST(SceneTokens, LineCountStopsAtTheLargestInt) {
    Scene model;
    SceneReader scene(model);
    scene.setInput("a\n!c\nb\n\nd");
    // Set after setInput, which would reset it to 1. Starting just below the limit avoids an input
    // of some two billion lines.
    scene.lineCounter = INT_MAX - 1;
    EXPECT_EQ(scene.readToken(), "a");
    EXPECT_EQ(scene.tokenLine, INT_MAX - 1);
    EXPECT_EQ(scene.readToken(), "b");
    // The line feed after "a" reaches INT_MAX; the comment line would be one more, so the counter
    // has to stay put. Without the stop, "d" would be at INT_MAX + 3, and signed overflow is
    // undefined.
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
    // Keywords match as whole tokens: neither "SPHER" nor "SPHERES" counts as SPHERE, and the
    // seven-byte string shows that a trailing NUL is not ignored. Names that are no keyword are
    // identifiers when their characters allow it, otherwise unrecognised. The end marker and the
    // empty string have different kinds.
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
    // Pins the numbers behind TokenKind. A keyword added in the middle shifts all later kinds, so
    // the enum, the reader's table and this list have to change together. Each piece of the
    // literal ends in a space to keep its last word apart from the next.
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
        // Incremented before the comparison because the first keyword is number 1.
        ++number;
        EXPECT_EQ(static_cast<int>(SceneReader::classifyToken(word)), number) << word;
    }
    // The loop alone would also pass with words missing from the end of the list; this count rules
    // that out.
    EXPECT_EQ(number, 89);
    EXPECT_EQ(static_cast<int>(SceneReader::classifyToken(" ")), 90);
    EXPECT_EQ(static_cast<int>(TokenKind::Unused), 91);
    EXPECT_EQ(static_cast<int>(SceneReader::classifyToken("#")), 92);
}

// The fuzzers' dictionary must name every keyword, or they find the statements it lacks only
// by chance.
TEST(SceneTokens, TheFuzzDictionaryHoldsEveryKeyword) {
    // The macro is a string literal joined to the path at compile time, so the file is looked up
    // from the source tree and not from the tests' working directory.
    std::ifstream dict(TEST_SOURCE_DIR "/tests/fuzz/sdl.dict");
    ASSERT_TRUE(dict) << "tests/fuzz/sdl.dict";
    std::set<int> kinds;
    std::string line;
    while (std::getline(dict, line)) {
        // Keeps lines that are quoted from first to last character. The length test comes first:
        // front and back need a non-empty line, and a lone quote would pass both and make size() -
        // 2 wrap around below.
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
        // Classifies the text between the quotes as it stands, without decoding escapes. Entries
        // that are no keyword merely add kinds that the check below does not ask for.
        kinds.insert(static_cast<int>(SceneReader::classifyToken(line.substr(1, line.size() - 2))));
    }
    // The range matches the 89 keywords numbered in the table order test and has to grow with
    // them.
    for (int kind = 1; kind <= 89; ++kind) EXPECT_TRUE(kinds.count(kind)) << "kind " << kind;
}

// The first character must be a letter; letters, digits, "-", "." and "/" may follow, which allows
// relative file names. "SPHERE" passes as well, so a keyword is told from a name by classifyToken
// and not by this check.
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
        // The leading spaces show that separators before a number are skipped, and the line end
        // finishes the token.
        scene.setInput(std::string("  ") + c.token + "\n");
        // Compared exactly, without a tolerance, since the reader must deliver the same double the
        // compiler does.
        EXPECT_EQ(scene.getDouble(), c.value) << c.token;
    }
    // Numbers are tokens like any other: two on a line, then one after a brace.
    Scene model;
    SceneReader scene(model);
    // The brace ends the number as a space would and stays in the input: "2{3}" gives 2, then the
    // brace as a token, then 3.
    scene.setInput("1 2{3}");
    EXPECT_EQ(scene.getDouble(), 1);
    EXPECT_EQ(scene.getDouble(), 2);
    EXPECT_EQ(scene.readToken(), "{");
    EXPECT_EQ(scene.getDouble(), 3);
}

// Exactly the double the text stands for, rounded to nearest-even (also for long digit strings,
// halfway cases and subnormals), down to the sign of zero; a result too small for a double is
// zero, not an error.
TEST(SceneTokens, GetDoubleRoundsCorrectly) {
    struct Case {
        std::string token;
        double value;
    };
    const std::string zeros400(400, '0');
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even ...992; a
    // single 1 far behind the point tips it up to ...994. A 1 with 400 zeros and e-400 is exactly
    // 1, although its digits alone would exceed the range, so the range may be judged only after
    // digits and exponent are combined.
    const Case cases[] = {
        {"+.5", 0.5},
        {"-.5", -0.5},
        {"5.e3", 5000},
        {"00.5", 0.5},
        {".0", 0},
        {"0.", 0},
        {"-0", -0.0},
        {"+0", 0.0},
        {"-0e5", -0.0},
        {"0e99999999999999999", 0},
        {"1E5", 1e5},
        {"1e+05", 1e5},
        {"0.1", 0.1},
        {"0.3", 0.3},
        {"-123.456e-3", -0.123456},
        {"999999999999999", 999999999999999.0},
        {"1234567890.12345", 1234567890.12345},
        {"1234567890.123456", 1234567890.123456},
        {"123456789012345e-22", 123456789012345e-22},
        {"123456789012345e-23", 123456789012345e-23},
        {"1e22", 1e22},
        {"1e23", 1e23},
        {"1e-22", 1e-22},
        // Past the exact range a single product or quotient rounds wrong: these need the slow
        // path (1 / 1e23, 3 * 1e23 and 16 digits taken in one step are each a bit off).
        {"1e-23", 1e-23},
        {"3e23", 3e23},
        {"9306335996430919e-1", 930633599643091.9},
        {"7.2057594037927933e16", 7.2057594037927933e16},
        {"9007199254740993", 9007199254740992.0}, // halfway: to even
        {"9007199254740995", 9007199254740996.0},
        {"9007199254740993.00000000000000000000000001", 9007199254740994.0},
        {"12345678901234567890123456789012345678901234567890",
         12345678901234567890123456789012345678901234567890.0},
        {"0.000000000000000000000000000001e30", 1},
        {"1" + zeros400 + "e-400", 1},
        {"0." + zeros400 + "1e401", 1},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623158e308", 1.7976931348623157e308}, // rounds down to the largest
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"1e-310", 1e-310},
        {"5e-324", 4.9406564584124654e-324},
        {"2.4703282292062328e-324", 4.9406564584124654e-324},
        {"2.4703282292062327e-324", 0},
        {"1e-400", 0},
        {"-1e-400", -0.0},
        {"1e-99999999999999999999", 0},
        {"0." + zeros400 + "1", 0},
    };
    for (const Case& c : cases) {
        Scene model;
        SceneReader scene(model);
        scene.setInput(c.token);
        // Kept in a variable because each call of getDouble consumes a token and both checks need
        // the same value.
        const double v = scene.getDouble();
        EXPECT_EQ(v, c.value) << c.token;
        // Needed besides the comparison because -0.0 == 0.0 is true, so a lost sign would pass the
        // line above.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.token;
    }
}

TEST(SceneTokensDeathTest, MalformedNumbersEndTheProgramWithStatusOne) {
    // Reported when no complete number can be read or it is out of range: "1e" lacks its exponent
    // digits, and "1e999" is too large.
    const std::string error = "Scene::getDouble() -> error getting double at line #";
    // Reported when a valid number is followed by something else in the same token. "0x10" belongs
    // here, as the number 0 ends before the "x".
    const std::string bum = "Scene::getDouble() -> bum chars in double at line #";
    const std::string zeros400(400, '0');
    struct Case {
        std::string input;
        int skipTokens; // tokens read before the number is requested
        std::string message;
    };
    const Case cases[] = {
        {"\n\n1.5x\n", 0, bum + "3."},
        {"x", 0, error + "1."},
        {"a\nnan", 1, error + "2."},
        {"inf", 0, error + "1."},
        {"-inf", 0, error + "1."},
        {"1e999", 0, error + "1."},
        {"-1e999", 0, error + "1."},
        {"0x10", 0, bum + "1."},
        {"1.5.2", 0, bum + "1."},
        {"1,5", 0, bum + "1."},
        {"-", 0, error + "1."},
        {"1e", 0, error + "1."},
        {"1e+", 0, error + "1."},
        {"1e-", 0, error + "1."},
        {"1ee", 0, error + "1."},
        {"1.e", 0, error + "1."},
        {"1.ex", 0, error + "1."},
        {"1e5x", 0, bum + "1."},
        {"+", 0, error + "1."},
        {".", 0, error + "1."},
        {"-.", 0, error + "1."},
        {"+.", 0, error + "1."},
        {".e5", 0, error + "1."},
        {"e5", 0, error + "1."},
        {"+e1", 0, error + "1."},
        {"+-1", 0, error + "1."},
        {"-+1", 0, error + "1."},
        {"++1", 0, error + "1."},
        {"nan", 0, error + "1."},
        {"infinity", 0, error + "1."},
        {"+inf", 0, error + "1."},
        {"1e5e3", 0, bum + "1."},
        {"1e5.3", 0, bum + "1."},
        {"1e1e", 0, bum + "1."},
        {"0X1", 0, bum + "1."},
        {"0x", 0, bum + "1."},
        {"-0x1p3", 0, bum + "1."},
        {"1d", 0, bum + "1."},
        {"1.5abc", 0, bum + "1."},
        {"5-", 0, bum + "1."},
        {"1+1", 0, bum + "1."},
        {std::string("1\0", 2), 0, bum + "1."},
        {"1.7976931348623159e308", 0, error + "1."},
        {"1e99999999999999999999", 0, error + "1."},
        {"1" + zeros400, 0, error + "1."},
        {"1" + zeros400 + "x", 0, error + "1."}, // too large before trailing text
        {"1\n\n", 1, error + "1."},              // the end marker
        {"", 1, error + "1."},                   // after the end marker: the empty token
        {"\n\n5 x", 1, error + "3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The statement runs in a child process, so ending the program there leaves the other
        // cases running. The check sees standard error alone, which is why descriptor 1 is pointed
        // at descriptor 2 first. A number that is wrongly accepted reaches the exit with status 0,
        // which does not match the expected 1.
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
