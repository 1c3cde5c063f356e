// Stored DEF bodies; names compare case-insensitively and the most recent pair wins.
#pragma once

#include <string>
#include <utility>
#include <vector>

class DefinitionTable {
public:
    void add(const std::string& name, const std::string& body);
    const std::string* find(const std::string& name) const; // nullptr when not defined
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    void clear() { entries.clear(); }
    bool empty() const { return entries.empty(); }
    // In the order they were added.
    const std::vector<std::pair<std::string, std::string>>& all() const { return entries; }

private:
    std::vector<std::pair<std::string, std::string>> entries;
};
