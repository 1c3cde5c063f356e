// The reader's character input: the whole file in memory, with definition bodies placed in
// front of the unread rest without copying it (so many USE statements stay linear).
#pragma once

#include <string>
#include <vector>

class SdlInput {
public:
    // A fresh input holding text.
    void setText(std::string text) {
        frames.clear();
        endReached = false;
        if (!text.empty()) frames.push_back({std::move(text), 0});
        present = true;
    }
    // Continue with text, then with whatever was not read yet.
    void prepend(std::string text) {
        dropExhausted();
        if (!text.empty()) frames.push_back({std::move(text), 0});
        endReached = false;
        present = true;
    }
    void clear() {
        frames.clear();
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

private:
    struct Frame {
        std::string text;
        std::size_t pos;
    };
    void dropExhausted() {
        while (!frames.empty() && frames.back().pos >= frames.back().text.size()) frames.pop_back();
    }
    std::vector<Frame> frames; // back() is read first
    bool endReached = false;
    bool present = false;
};
