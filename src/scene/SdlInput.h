// The reader's character input: the whole file in memory, with definition bodies placed in
// front of the unread rest without copying it (so many USE statements stay linear).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class SdlInput {
public:
    // A fresh input holding text; forgets every expansion.
    void setText(std::string text) {
        frames.clear();
        origins.clear();
        lastOrigin = -1;
        expandedChars = 0;
        endReached = false;
        if (!text.empty()) frames.push_back({std::move(text), 0, -1});
        present = true;
    }
    // Continue with text, then with whatever was not read yet.
    void prepend(std::string text) { prepend(std::move(text), -1); }
    // The same, marking the text as coming from an expansion made by addOrigin.
    void prepend(std::string text, int origin) {
        dropExhausted();
        expandedChars += text.size();
        if (!text.empty()) frames.push_back({std::move(text), 0, origin});
        endReached = false;
        present = true;
    }
    void clear() {
        frames.clear();
        origins.clear();
        lastOrigin = -1;
        expandedChars = 0;
        endReached = false;
        present = false;
    }

    bool isPresent() const { return present; }
    // True once a read has run past the last character.
    bool endWasReached() const { return endReached; }

    bool get(char& c) {
        dropExhausted();
        if (frames.empty()) {
            endReached = true;
            return false;
        }
        Frame& f = frames.back();
        lastOrigin = f.origin;
        c = f.text[f.pos++];
        return true;
    }
    // The next character without consuming it, or -1 at the end.
    int peek() {
        dropExhausted();
        if (frames.empty()) return -1;
        const Frame& f = frames.back();
        return static_cast<unsigned char>(f.text[f.pos]);
    }

    // Expansion bookkeeping, so the reader can tell which definitions led to the characters
    // it reads even after their text has been used up (a definition ending in a USE).
    // An origin records one expansion of a definition and the origin it was read from
    // (-1 for the file itself).
    int addOrigin(int definition, int parent) {
        origins.push_back({definition, parent});
        return int(origins.size()) - 1;
    }
    int originDefinition(int origin) const { return origins[std::size_t(origin)].definition; }
    int originParent(int origin) const { return origins[std::size_t(origin)].parent; }
    // The origin of the last character read.
    int currentOrigin() const { return lastOrigin; }
    int expansionCount() const { return int(origins.size()); }
    std::size_t expandedSize() const { return expandedChars; }

private:
    struct Frame {
        std::string text;
        std::size_t pos;
        int origin;
    };
    struct Origin {
        int definition;
        int parent;
    };
    void dropExhausted() {
        while (!frames.empty() && frames.back().pos >= frames.back().text.size()) frames.pop_back();
    }
    std::vector<Frame> frames; // back() is read first
    std::vector<Origin> origins;
    int lastOrigin = -1;
    std::size_t expandedChars = 0;
    bool endReached = false;
    bool present = false;
};
