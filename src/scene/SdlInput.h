// The reader's character input: the whole file in memory, with definition bodies placed in
// front of the unread rest without copying it (so many USE statements stay linear), and the
// place in its source file of every character read.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where a text stands in its source: the file, and the line and column of the character just
// before it (column 0: the text starts a line). Lines and columns count from 1; a line feed
// starts the next line, every other byte takes one column.
struct TextPlace {
    std::shared_ptr<const std::string> file;
    int line = 1;
    int column = 0;
};

// The text read between startCapture and stopCapture, with the place each stretch of it came
// from: text read from different inputs (a definition's body, then the file) has several.
struct CapturedText {
    struct Segment {
        std::size_t offset; // where the stretch begins in text
        TextPlace start;
    };
    std::string text;
    std::vector<Segment> segments;
};

class SdlInput {
public:
    // A fresh input holding text; forgets every expansion.
    void setText(std::string text, TextPlace start = {}) {
        frames.clear();
        origins.clear();
        lastOrigin = -1;
        endReached = false;
        capturing = false;
        serials = 0;
        baseEnd = start;
        const std::size_t size = text.size(); // before the text moves
        if (size > 0) push(std::move(text), nullptr, size, -1, start, true);
        present = true;
    }
    // Continue with text, then with whatever was not read yet.
    void prepend(std::string text) { prepend(std::move(text), -1); }
    // The same, marking the text as coming from an expansion made by addOrigin, and giving the
    // place the text was written at.
    void prepend(std::string text, int origin, TextPlace start = {}) {
        dropExhausted();
        const std::size_t size = text.size(); // before the text moves
        if (size > 0) push(std::move(text), nullptr, size, origin, start, false);
        endReached = false;
        present = true;
    }
    // The same without a copy: the text must stay where it is, unchanged, until it has been
    // read or the input is set or cleared.
    void prependInPlace(std::string_view text, int origin, const TextPlace& start) {
        dropExhausted();
        if (!text.empty()) push(std::string(), text.data(), text.size(), origin, start, false);
        endReached = false;
        present = true;
    }
    void clear() {
        frames.clear();
        origins.clear();
        lastOrigin = -1;
        endReached = false;
        capturing = false;
        present = false;
    }

    bool isPresent() const { return present; }
    // True once a read has run past the last character.
    bool endWasReached() const { return endReached; }

    bool get(char& c) {
        Frame* f = frames.empty() ? nullptr : &frames.back();
        if (!f || f->pos >= f->size) [[unlikely]] {
            f = nextFrame();
            if (!f) {
                endReached = true;
                return false;
            }
        }
        lastOrigin = f->origin;
        c = f->data()[f->pos++];
        if (capturing) [[unlikely]]
            capture(*f, f->pos - 1, 1);
        // Columns follow from the start of the line, so only line feeds cost anything.
        if (c == '\n') [[unlikely]] {
            if (f->line < INT_MAX) ++f->line;
            f->lineStart = std::ptrdiff_t(f->pos);
        }
        return true;
    }
    // The next character without consuming it, or -1 at the end.
    int peek() {
        const Frame* f = frames.empty() ? nullptr : &frames.back();
        if (!f || f->pos >= f->size) [[unlikely]] {
            f = nextFrame();
            if (!f) return -1;
        }
        return static_cast<unsigned char>(f->data()[f->pos]);
    }

    // The tokenizer's way through the input, a stretch at a time rather than a character: the
    // unread rest of the text read next (used-up texts dropped first), empty at the end of the
    // input; consuming its first n characters (n >= 1) is what n calls of get would do. Where
    // consume is told the stretch holds no line feed, consumeLine is told it ends with the only
    // one.
    std::string_view pending() {
        const Frame* f = frames.empty() ? nullptr : &frames.back();
        if (!f || f->pos >= f->size) [[unlikely]] {
            f = nextFrame();
            if (!f) return {};
        }
        return {f->data() + f->pos, f->size - f->pos};
    }
    void consume(std::size_t n) {
        Frame& f = frames.back();
        lastOrigin = f.origin;
        if (capturing) [[unlikely]]
            capture(f, f.pos, n);
        f.pos += n;
    }
    void consumeLine(std::size_t n) {
        consume(n);
        Frame& f = frames.back();
        if (f.line < INT_MAX) ++f.line;
        f.lineStart = std::ptrdiff_t(f.pos);
    }
    // A read that found pending() empty: the end is reached, as by a get that failed.
    void reachEnd() { endReached = true; }
    // Of pending()'s characters, asked before consuming them: their origin and place (the
    // column of pending()[k], when no line feed comes before it).
    int pendingOrigin() const { return frames.back().origin; }
    int pendingLine() const { return frames.back().line; }
    int pendingColumn(std::size_t k) const {
        return frames.back().columnOf(frames.back().pos + k + 1);
    }
    const std::string* pendingFile() const { return frames.back().file.get(); }

    // The place of the last character read, asked before the next get or peek (a line feed
    // stands at column 0 of the next line). The file stays valid while the text's place is
    // owned (by this input, the definitions or the caller).
    int lastCharLine() const { return frames.back().line; }
    int lastCharColumn() const { return frames.back().columnOf(frames.back().pos); }
    const std::string* lastCharFile() const { return frames.back().file.get(); }
    // The place just past the end of the text given to setText, once all of it was read.
    const TextPlace& endOfText() const { return baseEnd; }

    // Keeps every character read from now on, as it was in its input (comments and line
    // breaks included), until stopCapture hands it over.
    void startCapture() {
        captured = CapturedText();
        capturing = true;
        captureSerial = UINT64_MAX;
    }
    CapturedText stopCapture() {
        capturing = false;
        return std::move(captured);
    }

    // Expansion bookkeeping, so the reader can tell which definitions led to the characters
    // it reads even after their text has been used up (a definition ending in a USE).
    // An origin records one expansion of a definition, the origin it was read from (-1 for
    // the file itself) and where the USE stood.
    struct UsePlace {
        const std::string* file; // owned as lastCharFile is
        int line, column;
    };
    int addOrigin(int definition, int parent, UsePlace used = {nullptr, 0, 0}) {
        origins.push_back({definition, parent, used});
        return int(origins.size()) - 1;
    }
    int originDefinition(int origin) const { return origins[std::size_t(origin)].definition; }
    int originParent(int origin) const { return origins[std::size_t(origin)].parent; }
    const UsePlace& originUse(int origin) const { return origins[std::size_t(origin)].used; }
    // The origin of the last character read.
    int currentOrigin() const { return lastOrigin; }
    int expansionCount() const { return int(origins.size()); }

private:
    struct Frame {
        std::string owned;   // the text, unless it was placed in front where it is
        const char* inPlace; // that text, or null
        std::size_t size;
        std::size_t pos;
        int origin;
        std::shared_ptr<const std::string> file;
        int line;
        std::ptrdiff_t lineStart; // where the line begins in text (before it on the first)
        std::uint64_t serial;     // tells frames apart for the capture
        bool base;                // the text of setText
        // Not kept as a pointer into owned, which moves with the frame when it is short.
        const char* data() const { return inPlace ? inPlace : owned.data(); }
        // The column of the character before the text's character at end.
        int columnOf(std::size_t end) const {
            const std::ptrdiff_t column = std::ptrdiff_t(end) - lineStart;
            return column < INT_MAX ? int(column) : INT_MAX;
        }
    };
    struct Origin {
        int definition;
        int parent;
        UsePlace used;
    };
    void push(std::string owned, const char* inPlace, std::size_t size, int origin,
              const TextPlace& start, bool base) {
        // Made in place, field by field: a frame is made for every USE.
        Frame& f = frames.emplace_back();
        f.owned = std::move(owned);
        f.inPlace = inPlace;
        f.size = size;
        f.pos = 0;
        f.origin = origin;
        f.file = start.file;
        f.line = start.line;
        f.lineStart = -std::ptrdiff_t(start.column);
        f.serial = serials++;
        f.base = base;
    }
    void dropExhausted() {
        while (!frames.empty() && frames.back().pos >= frames.back().size) {
            const Frame& f = frames.back();
            if (f.base) baseEnd = {f.file, f.line, f.columnOf(f.pos)};
            frames.pop_back();
        }
    }
    [[gnu::noinline]] Frame* nextFrame() {
        dropExhausted();
        return frames.empty() ? nullptr : &frames.back();
    }
    // The n characters of f from its index from: a new stretch begins wherever they come from
    // another frame than the last.
    [[gnu::noinline]] void capture(const Frame& f, std::size_t from, std::size_t n) {
        if (f.serial != captureSerial) {
            captureSerial = f.serial;
            captured.segments.push_back({captured.text.size(), {f.file, f.line, f.columnOf(from)}});
        }
        captured.text.append(f.data() + from, n);
    }

    std::vector<Frame> frames; // back() is read first
    std::vector<Origin> origins;
    int lastOrigin = -1;
    bool endReached = false;
    bool present = false;
    bool capturing = false;
    CapturedText captured;
    std::uint64_t captureSerial = UINT64_MAX;
    std::uint64_t serials = 0;
    TextPlace baseEnd;
};
