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
    input.setText(std::move(text), {fileName, 1, 0});
    lineCounter = 1;
    tokenLine = 1;
    lastMark = TokenMark();
}

// A token ends before a separator, a brace, a comment or the end of the input. Two choices go
// beyond the plain character loop: a token that reaches the very end of the input is delivered
// (the end marker follows on the next call), and a "!" right after a token ends it, so the
// comment never glues the next line's characters onto the token.
//
// Definition bodies are kept as they were written (SceneReader.cpp), so that their tokens
// keep their places; read from an expansion, their line feeds and comments count no lines and
// every token sets the token line, exactly as a body of single tokens between blanks would.
std::string SceneReader::readToken() {
    // The token is kept for reports about it.
    auto delivered = [this](std::string& token) {
        lastMark.token = token;
        return std::move(token);
    };
    if (!input.isPresent() || input.endWasReached()) {
        markEnd(std::string());
        return std::string();
    }
    std::string token;
    char c;
    for (;;) {
        if (!input.get(c)) {
            markEnd(" ");
            return " ";
        }
        if (c == '\n' && input.currentOrigin() < 0) nextLine(lineCounter);
        if (isSeparator(c)) {
            if (token.empty()) continue;
            return delivered(token);
        }
        if (c == '!') {
            const bool fromFile = input.currentOrigin() < 0;
            // Stop at the line feed or the last character; never read past the end here, so
            // the end marker is still delivered afterwards.
            while (input.peek() >= 0) {
                input.get(c);
                if (c == '\n') break;
            }
            if (fromFile) nextLine(lineCounter);
            continue;
        }
        if (token.empty()) {
            lastMark.origin = input.currentOrigin();
            lastMark.line = input.lastCharLine();
            lastMark.column = input.lastCharColumn();
            lastMark.file = input.lastCharFile();
        }
        token.push_back(c);
        if (c == '{' || c == '}') return delivered(token);
        int next = input.peek();
        // A single character before a brace keeps the previous token's line (historic
        // behaviour that messages rely on).
        if (next == '{' || next == '}') {
            if (input.currentOrigin() >= 0) tokenLine = lineCounter;
            return delivered(token);
        }
        tokenLine = lineCounter;
        if (next == '!' || next < 0) return delivered(token);
    }
}

// The end marker stands just past the last character of the file's text.
void SceneReader::markEnd(const std::string& token) {
    const TextPlace& end = input.endOfText();
    lastMark.token = token;
    lastMark.origin = -1;
    lastMark.line = end.line;
    lastMark.column = end.column + 1;
    lastMark.file = end.file ? end.file.get() : fileName.get();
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
    const char* problem = nullptr;
    char extra;
    if (!(stream >> value))
        problem = "error getting double";
    else if (stream.get(extra))
        problem = "bum chars in double";
    if (!problem) return value;

    const std::string message = "Scene::getDouble() -> " + std::string(problem) + " at line #" +
                                std::to_string(tokenLine) + ".";
    std::cout << message << std::endl;
    const std::string& t = lastMark.token;
    tell(ProblemKind::Fatal,
         t.empty() || t == " " ? "number expected, end of file found" : "bad number", message,
         lastMark, 1);
    exitProgram(1);
}
