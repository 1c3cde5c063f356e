// The reader's tokens: cutting the input, the keyword table, identifiers and numbers.
#include <array>
#include <charconv>
#include <climits>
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

// The keywords by a hash of their spelling, open addressing: one probe in nearly every lookup,
// and no string built for it.
constexpr std::size_t keywordSlots = 512;

constexpr unsigned keywordHash(unsigned h, char c) {
    return h * 31u + static_cast<unsigned char>(c);
}

const std::array<unsigned char, keywordSlots>& keywordTable() {
    static const std::array<unsigned char, keywordSlots> table = [] {
        std::array<unsigned char, keywordSlots> t{}; // 0: a free slot
        for (std::size_t k = 1; k < keywordNames.size(); ++k) {
            unsigned h = 0;
            for (char c : keywordNames[k]) h = keywordHash(h, c);
            std::size_t slot = h % keywordSlots;
            while (t[slot] != 0) slot = (slot + 1) % keywordSlots;
            t[slot] = static_cast<unsigned char>(k);
        }
        return t;
    }();
    return table;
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

const char* skipDigits(const char* p, const char* end) {
    while (p < end && isDigit(*p)) ++p;
    return p;
}

enum class NumberText { Good, Malformed, Trailing };

// A number as the scene language has always read it: the longest beginning of the token of the
// form [+-]digits[.digits][(e|E)[+-]digits], with a digit before any exponent, read in the C
// locale and rounded correctly; anything after it is Trailing. A beginning that takes an "e"
// or a sign and stops before its digits, or a value too large for a double, is Malformed;
// one too small is zero of its sign.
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
    const char* const intBegin = p;
    const char* const intEnd = p = skipDigits(p, end);
    const char* fracBegin = p;
    const char* fracEnd = p;
    if (p < end && *p == '.') {
        fracBegin = p + 1;
        fracEnd = p = skipDigits(fracBegin, end);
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
    const auto [stop, problem] = std::from_chars(from, p, value);
    if (problem == std::errc::result_out_of_range) {
        // Not zero, so some digit is not: the place of the first one tells too large from too
        // small.
        const char* first = intBegin;
        while (first < intEnd && *first == '0') ++first;
        long long order = intEnd - first;
        if (first == intEnd) {
            first = fracBegin;
            while (first < fracEnd && *first == '0') ++first;
            order = -(first - fracBegin);
        }
        if (order + exponent > 0) return NumberText::Malformed;
        value = negative ? -0.0 : 0.0;
    } else if (problem != std::errc() || stop != p) {
        return NumberText::Malformed;
    }
    return p == end ? NumberText::Good : NumberText::Trailing;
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
    // Separators and comments.
    std::string_view rest;
    for (;;) {
        rest = input.pending();
        if (rest.empty()) {
            input.reachEnd();
            markEnd(" ");
            return token;
        }
        std::size_t n = 0;
        while (n < rest.size() && classOf(rest[n]) == Separator && rest[n] != '\n') ++n;
        if (n == rest.size() || classOf(rest[n]) == Separator) { // stretch ends or a line feed
            if (n < rest.size()) {
                const bool fromFile = input.pendingOrigin() < 0;
                input.consumeLine(n + 1);
                if (fromFile) nextLine(lineCounter);
            } else {
                input.consume(n);
            }
            continue;
        }
        if (n > 0) {
            input.consume(n);
            rest.remove_prefix(n);
        }
        if (rest[0] != '!') break;
        // Up to the line feed or the last character, which may lie in a later stretch.
        const bool fromFile = input.pendingOrigin() < 0;
        input.consume(1);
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
    lastMark.column = input.pendingColumn();
    lastMark.file = input.pendingFile();
    token.clear();
    if (classOf(rest[0]) == Brace) {
        token.push_back(rest[0]);
        input.consume(1);
        return token;
    }
    int next; // the character after the token, -1 at the end
    for (;;) {
        std::size_t n = 0;
        while (n < rest.size() && classOf(rest[n]) == TokenChar) ++n;
        if (n > 0) {
            token.append(rest.data(), n);
            input.consume(n);
        }
        if (n < rest.size()) {
            next = static_cast<unsigned char>(rest[n]);
            break;
        }
        rest = input.pending();
        if (rest.empty()) {
            next = -1;
            break;
        }
    }
    // A single character of the file before a brace keeps the previous token's line (historic
    // behaviour that messages rely on).
    if (next >= 0 && classOf(char(next)) == Brace) {
        if (token.size() > 1 || input.currentOrigin() >= 0) tokenLine = lineCounter;
        return token;
    }
    tokenLine = lineCounter;
    if (next < 0 || next == '!') return token;
    if (next == '\n') {
        const bool fromFile = input.pendingOrigin() < 0;
        input.consumeLine(1);
        if (fromFile) nextLine(lineCounter);
    } else {
        input.consume(1);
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
    if (token.size() <= longestKeyword()) {
        char upper[longestKeyword()];
        unsigned h = 0;
        for (std::size_t i = 0; i < token.size(); ++i) {
            const char c = token[i];
            upper[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
            h = keywordHash(h, upper[i]);
        }
        const std::string_view word(upper, token.size());
        const auto& table = keywordTable();
        for (std::size_t slot = h % keywordSlots; table[slot] != 0;
             slot = (slot + 1) % keywordSlots) {
            if (keywordNames[table[slot]] == word) return static_cast<TokenKind>(table[slot]);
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
