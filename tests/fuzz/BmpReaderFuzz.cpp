// libFuzzer target of the BMP reader: every input is written to a file and loaded.
//
// scripts/fuzz builds and runs it (scripts/fuzz 300 bmp_fuzz for five minutes); an input that
// fails is kept under build/fuzz/fuzz-runs/bmp_fuzz/ and belongs under
// tests/data/image/hostile/ as a fixture.
//
// Besides the sanitizers' checks, a load must either succeed with a whole image that writes
// and reads back unchanged, or fail with one message line and the pixmap left as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "image/RGBApixmap.h"

namespace {

std::string inPath, outPath;
std::ostringstream printed;

void check(bool condition, const char* what) {
    if (!condition) {
        std::cerr << "bmp_fuzz: " << what << std::endl;
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string base =
        (access("/dev/shm", W_OK) == 0 ? "/dev/shm/bmp_fuzz." : "/tmp/bmp_fuzz.") +
        std::to_string(getpid());
    inPath = base + ".in.bmp";
    outPath = base + ".out.bmp";
    std::cout.rdbuf(printed.rdbuf());
    std::atexit([] {
        std::remove(inPath.c_str());
        std::remove(outPath.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream f(inPath, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    printed.str("");
    RGBApixmap pm(1, 1);
    pm.setPixel(0, 0, RGBA(9, 8, 7, 6));
    const bool ok = pm.loadFromBMPFile(inPath);
    const std::string out = printed.str();

    if (!ok) {
        check(pm.getNumRows() == 1 && pm.getNumCols() == 1, "a failed load changed the size");
        check(pm.getPixel(0, 0) == RGBA(9, 8, 7, 6), "a failed load changed the pixels");
        check(out.rfind("RGBApixmap::loadFromBMPFile() -> ", 0) == 0 ||
                  out.rfind("Loading [", 0) == 0,
              "a failed load without its message");
        check(!out.empty() && out.back() == '\n', "a message without its line end");
        return 0;
    }

    const int rows = pm.getNumRows(), cols = pm.getNumCols();
    check(rows > 0 && cols > 0, "a loaded image without pixels");
    check(out.rfind("Loading [" + inPath + "] ", 0) == 0, "no progress line");
    check(out.size() >= 7 && out.compare(out.size() - 7, 7, " done.\n") == 0, "no done mark");
    // 3 bytes a pixel must have been in the file.
    check(std::uint64_t(rows) * std::uint64_t(cols) * 3 <= size, "more pixels than bytes");
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) check(pm.getPixel(x, y).a == 0, "alpha not 0");

    printed.str("");
    check(pm.writeToBMPFile(outPath), "a loaded image cannot be written");
    RGBApixmap back;
    check(back.loadFromBMPFile(outPath), "a written image cannot be loaded");
    check(back.getNumRows() == rows && back.getNumCols() == cols, "the size changed");
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            check(back.getPixel(x, y) == pm.getPixel(x, y), "a pixel changed");
    std::remove(outPath.c_str());
    return 0;
}
