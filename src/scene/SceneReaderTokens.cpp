// The reader's tokens: cutting the input, the keyword table, identifiers and numbers.
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string_view>
#include <system_error>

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

// The keywords of two letters and more by length and first letter: a bucket holds at most
// three (ended by 0, the identifier's kind), so a lookup compares with few and builds nothing.
constexpr std::size_t keywordBucketSize = 4;
using KeywordBuckets =
    std::array<std::array<unsigned char, keywordBucketSize>, (longestKeyword() + 1) * 26>;

constexpr std::size_t bucketOf(std::size_t length, char upperFirst) {
    return length * 26 + std::size_t(upperFirst - 'A');
}

constexpr KeywordBuckets keywordBuckets = [] {
    KeywordBuckets b{};
    for (std::size_t k = 1; k < keywordNames.size(); ++k) {
        const std::string_view name = keywordNames[k];
        if (name.size() < 2) continue;
        for (char c : name)
            if (c < 'A' || c > 'Z') throw "a keyword of more than letters"; // not constant
        auto& bucket = b[bucketOf(name.size(), name[0])];
        std::size_t i = 0;
        while (bucket[i] != 0) ++i;
        if (i + 1 >= keywordBucketSize) throw "a keyword bucket overflows"; // not constant
        bucket[i] = static_cast<unsigned char>(k);
    }
    return b;
}();

// Whether the token spells the keyword (upper-case letters, the first one known to match) in
// any case: only a letter and its other case agree once the case bit is set in both.
bool spells(std::string_view token, std::string_view keyword) {
    constexpr std::uint64_t caseBits = 0x2020202020202020;
    std::size_t i = 1;
    for (; i + 8 <= token.size(); i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, token.data() + i, 8);
        std::memcpy(&b, keyword.data() + i, 8);
        if ((a | caseBits) != (b | caseBits)) return false;
    }
    for (; i < token.size(); ++i)
        if ((token[i] | 0x20) != (keyword[i] | 0x20)) return false;
    return true;
}

// What a character is to the tokenizer.
enum CharClass : unsigned char { TokenChar, Separator, CommentMark, Brace };

// Codes 7 to 13 (bell, backspace, tab, line feed, vertical tab, form feed, carriage return) and
// the blank separate tokens; "!" starts a comment.
constexpr std::array<CharClass, 256> charClasses = [] {
    std::array<CharClass, 256> t{};
    for (int c = 7; c <= 13; ++c) t[std::size_t(c)] = Separator;
    t[' '] = Separator;
    t['!'] = CommentMark;
    t['{'] = Brace;
    t['}'] = Brace;
    return t;
}();

CharClass classOf(char c) {
    return charClasses[static_cast<unsigned char>(c)];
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

// Digits, counted from the first that is not zero and kept in significand while there are at
// most 15 of them (all that the exact path takes).
const char* readDigits(const char* p, const char* end, std::uint64_t& significand,
                       std::size_t& significant) {
    for (; p < end && isDigit(*p); ++p) {
        if (significant == 0 && *p == '0') continue;
        if (++significant <= 15) significand = significand * 10 + std::uint64_t(*p - '0');
    }
    return p;
}

// The powers of ten a double holds exactly.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

enum class NumberText { Good, Malformed, Trailing };

NumberText readNumber(std::string_view token, double& value) {
    const char* p = token.data();
    const char* const end = p + token.size();
    const char* from = p; // what from_chars reads, which takes no "+"
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        if (!negative) from = p + 1;
        ++p;
    }
    std::uint64_t significand = 0;
    std::size_t significant = 0;
    const char* const intBegin = p;
    const char* const intEnd = p = readDigits(p, end, significand, significant);
    const char* fracBegin = p;
    const char* fracEnd = p;
    if (p < end && *p == '.') {
        fracBegin = p + 1;
        fracEnd = p = readDigits(fracBegin, end, significand, significant);
    }
    if (intBegin == intEnd && fracBegin == fracEnd) return NumberText::Malformed;
    long long exponent = 0; // saturated far beyond any token's count of digits
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool negativeExponent = q < end && *q == '-';
        if (q < end && (*q == '+' || *q == '-')) ++q;
        const char* const digits = q;
        for (; q < end && isDigit(*q); ++q)
            if (exponent < 1000000000000000LL) exponent = exponent * 10 + (*q - '0');
        if (q == digits) return NumberText::Malformed;
        if (negativeExponent) exponent = -exponent;
        p = q;
    }
    const NumberText after = p == end ? NumberText::Good : NumberText::Trailing;

    // A significand and a power of ten that are both exact take one rounding, the correct one.
    const long long scale = exponent - (fracEnd - fracBegin);
    if (significant <= 15 && scale >= -22 && scale <= 22) {
        const double m = double(significand);
        value = scale < 0 ? m / exactPowersOfTen[-scale] : m * exactPowersOfTen[scale];
        if (negative) value = -value;
        return after;
    }
    const auto [stop, problem] = std::from_chars(from, p, value);
    if (problem == std::errc::result_out_of_range) {
        // Not zero, so some digit is not: the place of the first one, the significant digits
        // and the scale together, tells too large from too small.
        if ((long long)significant + scale > 0) return NumberText::Malformed;
        value = negative ? -0.0 : 0.0;
    } else if (problem != std::errc() || stop != p) {
        return NumberText::Malformed;
    }
    return after;
}

} // namespace

void SceneReader::setInput(std::string text) {
    input.setText(std::move(text), {fileName, 1, 0});
    lineCounter = 1;
    tokenLine = 1;
    lastMark = TokenMark();
}

std::string SceneReader::readToken() {
    return std::string(nextToken());
}

// A token ends before a separator, a brace, a comment or the end of the input. Two choices go
// beyond the plain character loop: a token that reaches the very end of the input is delivered
// (the end marker follows on the next call), and a "!" right after a token ends it, so the
// comment never glues the next line's characters onto the token. The separator after a token
// is read with it.
//
// The input comes in stretches (SdlInput): a token or a comment may run on from one into the
// next, and every rule below sees the character that comes next and the stretch it came from.
// Definition bodies are kept as they were written (SceneReader.cpp), so that their tokens keep
// their places; read from an expansion, their line feeds and comments count no lines and every
// token sets the token line, exactly as a body of single tokens between blanks would.
std::string_view SceneReader::nextToken() {
    std::string& token = lastMark.token; // kept for reports about it
    if (!input.isPresent() || input.endWasReached()) {
        markEnd(std::string());
        return token;
    }
    // Separators and comments; the blanks before the token on its line are consumed with it.
    std::string_view rest;
    std::size_t start; // of the token in rest
    for (;;) {
        rest = input.pending();
        if (rest.empty()) {
            input.reachEnd();
            markEnd(" ");
            return token;
        }
        start = 0;
        while (start < rest.size() && classOf(rest[start]) == Separator && rest[start] != '\n')
            ++start;
        if (start == rest.size()) {
            input.consume(start);
            continue;
        }
        if (rest[start] == '\n') {
            const bool fromFile = input.pendingOrigin() < 0;
            input.consumeLine(start + 1);
            if (fromFile) nextLine(lineCounter);
            continue;
        }
        if (rest[start] != '!') break;
        // Up to the line feed or the last character, which may lie in a later stretch.
        const bool fromFile = input.pendingOrigin() < 0;
        input.consume(start + 1);
        for (;;) {
            rest = input.pending();
            if (rest.empty()) break;
            const std::size_t lineEnd = rest.find('\n');
            if (lineEnd != std::string_view::npos) {
                input.consumeLine(lineEnd + 1);
                break;
            }
            input.consume(rest.size());
        }
        if (fromFile) nextLine(lineCounter);
    }

    lastMark.origin = input.pendingOrigin();
    lastMark.line = input.pendingLine();
    lastMark.column = input.pendingColumn(start);
    lastMark.file = input.pendingFile();
    if (classOf(rest[start]) == Brace) {
        token.assign(1, rest[start]);
        input.consume(start + 1);
        return token;
    }
    // The characters up to the one that ends the token, which may lie in a later stretch; the
    // last n of them are not consumed yet.
    std::size_t n = start;
    while (n < rest.size() && classOf(rest[n]) == TokenChar) ++n;
    token.assign(rest.data() + start, n - start);
    int next; // the character after the token, -1 at the end
    if (n < rest.size()) [[likely]] {
        next = static_cast<unsigned char>(rest[n]);
    } else {
        for (;;) {
            input.consume(n);
            rest = input.pending();
            n = 0;
            if (rest.empty()) {
                next = -1;
                break;
            }
            while (n < rest.size() && classOf(rest[n]) == TokenChar) ++n;
            token.append(rest.data(), n);
            if (n < rest.size()) {
                next = static_cast<unsigned char>(rest[n]);
                break;
            }
        }
    }
    // A single character of the file before a brace keeps the previous token's line (historic
    // behaviour that messages rely on).
    if (next >= 0 && classOf(char(next)) == Brace) {
        const int lastOrigin = n > 0 ? input.pendingOrigin() : input.currentOrigin();
        if (token.size() > 1 || lastOrigin >= 0) tokenLine = lineCounter;
        if (n > 0) input.consume(n);
        return token;
    }
    tokenLine = lineCounter;
    if (next < 0 || next == '!') {
        if (n > 0) input.consume(n);
        return token;
    }
    // The separator is read with the token.
    if (next == '\n') {
        const bool fromFile = input.pendingOrigin() < 0;
        input.consumeLine(n + 1);
        if (fromFile) nextLine(lineCounter);
    } else {
        input.consume(n + 1);
    }
    return token;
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

TokenKind SceneReader::classifyToken(std::string_view token) {
    if (token.size() == 1) {
        switch (token[0]) {
        case '{':
            return TokenKind::LeftBrace;
        case '}':
            return TokenKind::RightBrace;
        case ' ':
            return TokenKind::EndOfInput;
        }
    } else if (token.size() >= 2 && token.size() <= longestKeyword()) { // no keyword is shorter
        const char first = token[0];
        const char upperFirst = first >= 'a' && first <= 'z' ? char(first - 'a' + 'A') : first;
        if (upperFirst >= 'A' && upperFirst <= 'Z') {
            for (unsigned char k : keywordBuckets[bucketOf(token.size(), upperFirst)]) {
                if (k == 0) break;
                if (spells(token, keywordNames[k])) return static_cast<TokenKind>(k);
            }
        }
    }
    return isIdentifier(token) ? TokenKind::Identifier : TokenKind::Unrecognised;
}

bool SceneReader::isIdentifier(std::string_view token) {
    if (token.empty() || !isLetter(token[0])) return false;
    for (std::size_t i = 1; i < token.size(); ++i) {
        char c = token[i];
        if (!isLetter(c) && !isDigit(c) && c != '.' && c != '/' && c != '-') return false;
    }
    return true;
}

double SceneReader::getDouble() {
    double value = 0;
    const char* problem = nullptr;
    switch (readNumber(nextToken(), value)) {
    case NumberText::Good:
        return value;
    case NumberText::Malformed:
        problem = "error getting double";
        break;
    case NumberText::Trailing:
        problem = "bum chars in double";
        break;
    }
    const std::string message = "Scene::getDouble() -> " + std::string(problem) + " at line #" +
                                std::to_string(tokenLine) + ".";
    std::cout << message << std::endl;
    const std::string& t = lastMark.token;
    tell(ProblemKind::Fatal,
         t.empty() || t == " " ? "number expected, end of file found" : "bad number", message,
         lastMark, 1);
    exitProgram(1);
}
