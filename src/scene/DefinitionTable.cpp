// DEF bodies by case-insensitive name.
#include "scene/DefinitionTable.h"

namespace {
// Only the letters a to z fold; other bytes compare as they are.
std::string folded(std::string_view name) {
    // Used for the keys of latest only; entries keep the name as it was written.
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return key;
}
} // namespace

void DefinitionTable::add(const std::string& name, std::string body, Places where) {
    std::vector<Stretch> expansion;
    if (where.empty()) {
        expansion.push_back({body + " ", {}});
    } else {
        for (std::size_t k = 0; k < where.size(); ++k) {
            // A stretch ends where the next begins, the last at the end of the body: offsets 0 and
            // 12 in a body of 30 characters give 0 to 11 and 12 to 29.
            const std::size_t end = k + 1 < where.size() ? where[k + 1].offset : body.size();
            expansion.push_back(
                {body.substr(where[k].offset, end - where[k].offset), where[k].start});
        }
        expansion.back().text += ' ';
    }
    // The body is moved from here, so the stretches must be cut before this.
    entries.emplace_back(name, std::move(body));
    expansions.push_back(std::move(expansion));
    // A repeated name is pointed at the new pair; the older one stays at its index.
    latest[folded(name)] = int(entries.size()) - 1;
}

void DefinitionTable::addCopy(const DefinitionTable& other, int index) {
    const std::size_t i = std::size_t(index);
    entries.push_back(other.entries[i]);
    expansions.push_back(other.expansions[i]);
    latest[folded(entries.back().first)] = int(entries.size()) - 1;
}

int DefinitionTable::findIndex(std::string_view name) const {
    const auto it = latest.find(folded(name));
    return it == latest.end() ? -1 : it->second;
}

// The pointer is good only until the next add, addCopy or clear, as entries may move when it
// grows.
const std::string* DefinitionTable::find(std::string_view name) const {
    const int i = findIndex(name);
    return i < 0 ? nullptr : &entries[std::size_t(i)].second;
}
