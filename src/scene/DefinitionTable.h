// Stored DEF bodies; names compare case-insensitively and the most recent pair wins.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scene/SdlInput.h"

class DefinitionTable {
public:
    // Where the stretches of a body were written (see CapturedText); none for a body given
    // as plain text.
    using Places = std::vector<CapturedText::Segment>;

    void add(const std::string& name, std::string body, Places places = {});
    // The pair at index of another table, as it was added there (an included file's).
    void addCopy(const DefinitionTable& other, int index);
    const std::string* find(std::string_view name) const; // nullptr when not defined
    // The position of the pair find would give, or -1; positions never change until clear.
    int findIndex(std::string_view name) const;
    const std::string& bodyAt(int index) const { return entries[std::size_t(index)].second; }
    const std::string& nameAt(int index) const { return entries[std::size_t(index)].first; }
    // What a USE of the body places in front of the input: each stretch from its own place
    // (one without a place when there are none), the last followed by a blank that keeps its
    // final token apart from the rest. Kept where it never moves until clear, so that the
    // input can read it in place.
    struct Stretch {
        std::string text;
        TextPlace start;
    };
    const std::vector<Stretch>& expansionAt(int index) const {
        return expansions[std::size_t(index)];
    }
    bool contains(std::string_view name) const { return findIndex(name) >= 0; }
    void clear() {
        entries.clear();
        expansions.clear();
        latest.clear();
    }
    bool empty() const { return entries.empty(); }
    int size() const { return int(entries.size()); }

private:
    std::vector<std::pair<std::string, std::string>> entries;
    std::deque<std::vector<Stretch>> expansions; // a deque keeps them in place as it grows
    std::unordered_map<std::string, int> latest; // upper-cased name -> most recent position
};
