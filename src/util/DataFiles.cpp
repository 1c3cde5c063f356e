// Locating data files: the working directory first, then where the program keeps them.
#include "util/DataFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The directory of the running executable, or "" when it cannot be told.
std::string executableDirectory() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || std::size_t(n) >= buffer.size()) return "";
    const std::string path(buffer.data(), std::size_t(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

} // namespace

std::string findDataFile(const std::string& relative) {
    if (relative.empty() || relative[0] == '/' || isFile(relative)) return relative;
    std::vector<std::string> roots;
    const std::string exe = executableDirectory();
    if (!exe.empty()) roots.push_back(exe + "/../share/sdlview");
#ifdef SDLVIEW_SOURCE_DIR
    roots.emplace_back(SDLVIEW_SOURCE_DIR);
#endif
#ifdef SDLVIEW_INSTALL_DATADIR
    roots.emplace_back(SDLVIEW_INSTALL_DATADIR);
#endif
    for (const std::string& root : roots) {
        const std::string candidate = root + "/" + relative;
        if (isFile(candidate)) return candidate;
    }
    return relative;
}
