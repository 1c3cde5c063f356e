// Temporary directories, file reading and child processes for tests.
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    namespace fs = std::filesystem;
    for (;;) {
        fs::path p = fs::current_path() / ("tmp-" + std::to_string(rd()));
        if (fs::create_directories(p)) {
            dir = p.string();
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    std::string full = dir + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full;
}

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

CommandResult runCommand(const std::string& command, int timeoutSeconds) {
    CommandResult result;
    std::string quoted;
    for (char c : command) quoted += (c == '\'' ? std::string("'\\''") : std::string(1, c));
    std::string wrapped =
        "timeout -k 5 " + std::to_string(timeoutSeconds) + " sh -c '" + quoted + "' 2>&1";
    FILE* pipe = popen(wrapped.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) result.output.append(buf.data(), n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace testsupport
