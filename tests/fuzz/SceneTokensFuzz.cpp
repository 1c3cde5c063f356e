// libFuzzer target of the scene tokenizer and keyword table (scripts/fuzz runs it).
//
// The input is cut at every byte 0xFE: the first piece becomes the scene's input, each further
// piece is placed in front of the unread rest (as a definition body is) after as many tokens
// as its first byte says. Every token is checked against the lexical rules.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "scene/Scene.h"
#include "scene/SceneReader.h"

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::cerr << "tokens_fuzz: " << what << std::endl;
        std::abort();
    }
}

bool isSeparator(char c) {
    return c == ' ' || (c >= 7 && c <= 13);
}

void checkToken(const std::string& t) {
    check(!t.empty(), "an empty token before the end");
    for (char c : t) {
        check(!isSeparator(c), "a separator inside a token");
        check(c != '!', "a comment mark inside a token");
        check(t.size() == 1 || (c != '{' && c != '}'), "a brace inside a longer token");
    }
    const TokenKind kind = SceneReader::classifyToken(t);
    const int k = int(kind);
    check(k >= 0 && k <= 92 && k != 90 && k != 91, "a kind out of range");
    if (kind == TokenKind::Identifier)
        check(SceneReader::isIdentifier(t), "identifier kind mismatch");
    if (kind == TokenKind::Unrecognised)
        check(!SceneReader::isIdentifier(t), "an unclassified name");
    if (t == "{") check(kind == TokenKind::LeftBrace, "left brace kind");
    if (t == "}") check(kind == TokenKind::RightBrace, "right brace kind");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFE)
            pieces.emplace_back();
        else
            pieces.back() += char(data[i]);
    }

    static Scene scene;
    static SceneReader reader(scene);
    reader.setInput(pieces[0]);
    std::size_t next = 1;
    int untilPrepend = next < pieces.size() && !pieces[next].empty()
                           ? static_cast<unsigned char>(pieces[next][0]) % 8
                           : 0;
    // Every token uses up at least one character; an end marker and a few empty reads may come
    // before each piece placed in front.
    const std::size_t limit = size + 2 + 10 * pieces.size();
    std::size_t count = 0;
    int lastLine = 1;
    for (;;) {
        check(++count <= limit, "more tokens than characters");
        if (next < pieces.size() && untilPrepend-- <= 0) {
            reader.input.prepend(pieces[next].size() > 1 ? pieces[next].substr(1) : "");
            ++next;
            untilPrepend = next < pieces.size() && !pieces[next].empty()
                               ? static_cast<unsigned char>(pieces[next][0]) % 8
                               : 0;
        }
        const std::string t = reader.readToken();
        check(reader.lineCounter >= 1 && reader.tokenLine >= 1, "a line below 1");
        check(reader.tokenLine <= reader.lineCounter, "a token line past the line count");
        check(reader.tokenLine >= lastLine, "the token line went back");
        lastLine = reader.tokenLine;
        if (t == " ") {
            if (next < pieces.size()) continue; // more text comes in front of the end
            check(reader.readToken().empty(), "a token after the end marker");
            check(reader.readToken().empty(), "a token after the end marker");
            break;
        }
        check(!t.empty() || next < pieces.size(), "an empty string before the end marker");
        if (t.empty()) continue;
        checkToken(t);
    }
    return 0;
}
