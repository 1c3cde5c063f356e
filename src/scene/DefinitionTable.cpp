// DEF bodies by case-insensitive name.
#include "scene/DefinitionTable.h"

namespace {
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}
} // namespace

void DefinitionTable::add(const std::string& name, const std::string& body) {
    entries.emplace_back(name, body);
}

const std::string* DefinitionTable::find(const std::string& name) const {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (sameName(it->first, name)) return &it->second;
    return nullptr;
}
