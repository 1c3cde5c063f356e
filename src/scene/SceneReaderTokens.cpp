// The reader's tokens: cutting the input, the keyword table, identifiers and numbers.
#include <array>
#include <climits>
#include <iostream>
#include <locale>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "scene/SceneReader.h"
#include "util/ProgramExit.h"

namespace {

// Indexed by the numeric value of the kind; entry 0 (identifier) is no keyword.
constexpr std::array<std::string_view, 91> keywordNames = {
    "",
    "INCLUDE",
    "LIGHT",
    "SPOTLIGHT",
    "IDENTITYAFFINE",
    "ROTATE",
    "TRANSLATE",
    "SCALE",
    "TRANSFORM",
    "PUSH",
    "POP",
    "MBCLEAR",
    "MBROTATE",
    "MBTRANSLATE",
    "MBSCALE",
    "MBENABLE",
    "MOTIONBLUR",
    "BUCKYBALL",
    "CONE",
    "CUBE",
    "CYLINDER",
    "DIAMOND",
    "DODECAHEDRON",
    "ICOSAHEDRON",
    "MESH",
    "OCTAHEDRON",
    "PYRAMID",
    "SPHERE",
    "TAPEREDCYLINDER",
    "TEAPOT",
    "TETRAHEDRON",
    "TORUS",
    "ONESHEETHYPERBOLOID",
    "TWOSHEETHYPERBOLOID",
    "ELLIPTICCYLINDER",
    "ELLIPTICCONE",
    "ELLIPTICPARABOLOID",
    "HYPERBOLICPARABOLOID",
    "PINCHEDSURFACEWITHHOLES",
    "PINCHEDSURFACEWITHLOBE",
    "FOURLOBES",
    "STEINERSROMANSURFACE",
    "TOOTHCUBE",
    "DIFFERENCE",
    "INTERSECTION",
    "UNION",
    "DEFAULTMATERIALS",
    "SURFACEROUGHNESS",
    "EMISSIVE",
    "AMBIENT",
    "DIFFUSE",
    "SPECULAR",
    "SPECULAREXPONENT",
    "LIGHTBACKFACES",
    "SPEEDOFLIGHT",
    "TRANSPARENCY",
    "REFLECTIVITY",
    "GLOSSSTRENGTH",
    "TRANSLUCENCYSTRENGTH",
    "PRIORITY",
    "RETAINAMBIENTCOLOR",
    "RETAINDIFFUSECOLOR",
    "RETAINSPECULARREFLECTION",
    "DISABLEREFRACTION",
    "EYEPOINT",
    "VIEWPOINT",
    "VIEWANGLE",
    "UPDIRECTION",
    "BACKGROUND",
    "GLOBALAMBIENT",
    "LIGHTATTENUATION",
    "ATMOSPHERICATTENUATION",
    "FOG",
    "SHADOWFEELEREPSILON",
    "REFLECTIVITYEPSILON",
    "TRANSPARENCYEPSILON",
    "MESHEPSILON",
    "ADAPTEDSHADOWCOMPUTATION",
    "MINREFLECTIVITY",
    "MINTRANSPARENCY",
    "MAXRECURSIONDEPTH",
    "SHOWEXTENTS",
    "SOLIDTEXTURE",
    "IMAGETEXTURE",
    "PROCEDURALTEXTURE",
    "FLATTEXTUREOFFSET",
    "{",
    "}",
    "DEF",
    "USE",
    " ",
};
static_assert(static_cast<int>(TokenKind::EndOfInput) == int(keywordNames.size()) - 1);

constexpr std::size_t longestKeyword() {
    std::size_t n = 0;
    for (std::string_view k : keywordNames) n = k.size() > n ? k.size() : n;
    return n;
}

const std::unordered_map<std::string_view, TokenKind>& keywordTable() {
    static const std::unordered_map<std::string_view, TokenKind> table = [] {
        std::unordered_map<std::string_view, TokenKind> t;
        for (std::size_t i = 1; i < keywordNames.size(); ++i)
            t.emplace(keywordNames[i], static_cast<TokenKind>(i));
        return t;
    }();
    return table;
}

// Codes 7 to 13 (bell, backspace, tab, line feed, vertical tab, form feed, carriage return) and
// the blank.
bool isSeparator(char c) {
    return c == ' ' || (c >= 7 && c <= 13);
}

// The count stops at the largest int: a text of more lines than that (gigabytes of line
// feeds) must not overflow it.
void nextLine(int& lineCounter) {
    if (lineCounter < INT_MAX) ++lineCounter;
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

void SceneReader::setInput(std::string text) {
    input.setText(std::move(text));
    lineCounter = 1;
    tokenLine = 1;
}

// A token ends before a separator, a brace, a comment or the end of the input. Two choices go
// beyond the plain character loop: a token that reaches the very end of the input is delivered
// (the end marker follows on the next call), and a "!" right after a token ends it, so the
// comment never glues the next line's characters onto the token.
std::string SceneReader::readToken() {
    if (!input.isPresent() || input.endWasReached()) return std::string();
    std::string token;
    char c;
    for (;;) {
        if (!input.get(c)) return " ";
        if (c == '\n') nextLine(lineCounter);
        if (isSeparator(c)) {
            if (token.empty()) continue;
            return token;
        }
        if (c == '!') {
            // Stop at the line feed or the last character; never read past the end here, so
            // the end marker is still delivered afterwards.
            while (input.peek() >= 0) {
                input.get(c);
                if (c == '\n') break;
            }
            nextLine(lineCounter);
            continue;
        }
        token.push_back(c);
        if (c == '{' || c == '}') return token;
        int next = input.peek();
        // A single character before a brace keeps the previous token's line (historic
        // behaviour that messages rely on).
        if (next == '{' || next == '}') return token;
        tokenLine = lineCounter;
        if (next == '!' || next < 0) return token;
    }
}

TokenKind SceneReader::classifyToken(const std::string& token) {
    if (token.size() <= longestKeyword()) {
        char upper[longestKeyword()];
        for (std::size_t i = 0; i < token.size(); ++i) {
            char c = token[i];
            upper[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        }
        const auto& table = keywordTable();
        auto it = table.find(std::string_view(upper, token.size()));
        if (it != table.end()) return it->second;
    }
    return isIdentifier(token) ? TokenKind::Identifier : TokenKind::Unrecognised;
}

bool SceneReader::isIdentifier(const std::string& token) {
    if (token.empty() || !isLetter(token[0])) return false;
    for (std::size_t i = 1; i < token.size(); ++i) {
        char c = token[i];
        if (!isLetter(c) && !isDigit(c) && c != '.' && c != '/' && c != '-') return false;
    }
    return true;
}

double SceneReader::getDouble() {
    // One stream for every number: building a stream per token costs more than reading it.
    // The classic locale, so that no user setting changes what a scene file means.
    thread_local std::istringstream stream = [] {
        std::istringstream s;
        s.imbue(std::locale::classic());
        return s;
    }();
    stream.clear();
    stream.str(readToken());
    double value = 0;
    if (!(stream >> value)) {
        std::cout << "Scene::getDouble() -> error getting double at line #" << tokenLine << "."
                  << std::endl;
        exitProgram(1);
    }
    char extra;
    if (stream.get(extra)) {
        std::cout << "Scene::getDouble() -> bum chars in double at line #" << tokenLine << "."
                  << std::endl;
        exitProgram(1);
    }
    return value;
}
