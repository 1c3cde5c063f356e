// The pages of the documentation that the docs tests read: README.md and docs/*.md.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> documentationPages() {
    std::vector<std::string> files = {"README.md"};
    for (const auto& e : std::filesystem::directory_iterator("docs"))
        if (e.path().extension() == ".md") files.push_back(e.path().generic_string());
    return files;
}
