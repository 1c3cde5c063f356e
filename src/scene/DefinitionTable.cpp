// DEF bodies by case-insensitive name.
#include "scene/DefinitionTable.h"

namespace {
// Only the letters a to z fold; other bytes compare as they are.
std::string folded(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return key;
}
} // namespace

void DefinitionTable::add(const std::string& name, const std::string& body, Places where) {
    entries.emplace_back(name, body);
    places.push_back(std::move(where));
    latest[folded(name)] = int(entries.size()) - 1;
}

int DefinitionTable::findIndex(std::string_view name) const {
    const auto it = latest.find(folded(name));
    return it == latest.end() ? -1 : it->second;
}

const std::string* DefinitionTable::find(std::string_view name) const {
    const int i = findIndex(name);
    return i < 0 ? nullptr : &entries[std::size_t(i)].second;
}
