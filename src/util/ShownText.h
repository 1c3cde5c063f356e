// Text from input files as messages show it: never raw control bytes, never endless.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Printable ASCII and well-formed UTF-8 of printable characters stay as they are; every other
// byte (controls, C1 controls, direction overrides, broken sequences) becomes \xHH. More than
// maxCharacters characters are cut after that many, followed by "…".
std::string shownText(std::string_view text, std::size_t maxCharacters);

// A token of a scene file in a message: cut after 40 characters.
inline std::string shownToken(std::string_view token) {
    return shownText(token, 40);
}
// A file name in a message, as the scene or the command line wrote it. Only names far beyond
// what any file system opens are cut, so a message always names the file that was meant.
inline std::string shownFileName(std::string_view name) {
    return shownText(name, 4096);
}
