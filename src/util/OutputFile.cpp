// Checks of output paths before any work is done.
#include "util/OutputFile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "util/ShownText.h"

// Looks at the path without creating or changing anything: an existing target must be writable,
// and a new one needs a directory that can take it.
std::string outputFileProblem(const std::string& fileName) {
    namespace fs = std::filesystem;
    // With an error code, a failed lookup reads as false instead of throwing.
    std::error_code ec;
    const fs::path path(fileName);
    if (fs::is_directory(path, ec))
        return "the output is a directory [" + shownFileName(fileName) + "]";
    if (fs::exists(path, ec)) {
        if (access(fileName.c_str(), W_OK) != 0)
            return "can't write file [" + shownFileName(fileName) + "]";
        return "";
    }
    fs::path dir = path.parent_path();
    // A bare name such as out.png has no parent path; it goes into the current directory.
    if (dir.empty()) dir = ".";
    if (!fs::is_directory(dir, ec))
        return "no such directory [" + shownFileName(dir.string()) + "]";
    // Creating an entry takes search permission on the directory as well as write permission.
    if (access(dir.c_str(), W_OK | X_OK) != 0)
        return "can't write into directory [" + shownFileName(dir.string()) + "]";
    return "";
}

void removePartialOutput(const std::string& fileName) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(fileName, ec)) std::remove(fileName.c_str());
}
