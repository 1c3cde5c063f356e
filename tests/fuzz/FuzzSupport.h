// What the fuzz targets share: the input as a file of this process, the program's console
// messages kept in a buffer, and checks that abort (so that libFuzzer keeps the input).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace fuzzsupport {

// A file name of this process in memory (/dev/shm, else /tmp), removed when the process ends.
// The readers open files by name, so every input is written there first.
inline std::string inputFile(const std::string& target, const std::string& extension) {
    static std::string name;
    const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/";
    name = dir + target + "." + std::to_string(getpid()) + extension;
    std::atexit([] { std::remove(name.c_str()); });
    return name;
}

inline void writeInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// Standard output goes into the returned buffer from now on: the readers print their messages
// there, and the targets look at them.
inline std::ostringstream& captureStandardOutput() {
    static std::ostringstream printed;
    std::cout.rdbuf(printed.rdbuf());
    return printed;
}

inline void check(bool condition, const char* target, const char* what) {
    if (!condition) {
        std::cerr << target << ": " << what << std::endl;
        std::abort();
    }
}

} // namespace fuzzsupport
