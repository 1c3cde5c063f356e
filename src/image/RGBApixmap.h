// 8-bit RGBA images: 24-bit BMP files in and out, texture data. The window library reads and
// draws them on the screen (app/PixmapScreen.h).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The largest image a BMP file may give, 8192 x 8192 pixels or any other shape of as many
// (256 MB in memory): a 54-byte header can ask for 8 GB, and a sparse file of a few KB passes
// every test of its length. Larger images are refused before anything is allocated.
inline constexpr std::int64_t MAX_IMAGE_PIXELS = 8192LL * 8192LL;

struct RGBA {
    unsigned char r = 0, g = 0, b = 0, a = 0;

    RGBA() = default;
    RGBA(unsigned char r_, unsigned char g_, unsigned char b_) : r(r_), g(g_), b(b_), a(0) {}
    RGBA(unsigned char r_, unsigned char g_, unsigned char b_, unsigned char a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    void set(unsigned char r_, unsigned char g_, unsigned char b_, unsigned char a_) {
        r = r_, g = g_, b = b_, a = a_;
    }
    void getRGB(double& red, double& green, double& blue) const {
        red = r / 255.0, green = g / 255.0, blue = b / 255.0;
    }
    double getAlpha() const { return a / 255.0; }
    bool operator==(const RGBA&) const = default;
};

// Fresh zeroed pages of a large block, mapped by itself: the allocator would hand a freed
// picture's memory to the next, which the thread making it would then zero. Small pages: on a
// virtual machine that hands freed memory back to its host, a huge page touched again costs
// the host's work for all of it, and a picture of 20 MB took 0.1 s of faults there instead of
// 10 ms. Null when none are left.
void* mapZeroedPages(std::size_t bytes);
void unmapZeroedPages(void* p, std::size_t bytes);

// Memory whose large blocks are fresh pages the kernel zeroes when first touched: a picture of
// millions of pixels costs nothing until it is painted, and the faults fall on the threads
// that paint it instead of on the one that made it. Elements it adds without a value stay as
// the memory came, all bits zero: T() must be that (RGBA() is black, alpha 0).
template <class T> struct ZeroedAllocator {
    static_assert(std::is_trivially_copyable_v<T>);
    using value_type = T;
    // From this size on, blocks are mapped pages of their own.
    static constexpr std::size_t MAPPED_BYTES = std::size_t(8) << 20;
    ZeroedAllocator() = default;
    template <class U> ZeroedAllocator(const ZeroedAllocator<U>&) {}
    static bool mapped(std::size_t n) { return n >= MAPPED_BYTES / sizeof(T); }
    T* allocate(std::size_t n) {
        void* p = !mapped(n)                  ? std::calloc(n, sizeof(T))
                  : n <= SIZE_MAX / sizeof(T) ? mapZeroedPages(n * sizeof(T))
                                              : nullptr;
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        if (mapped(n))
            unmapZeroedPages(p, n * sizeof(T));
        else
            std::free(p);
    }
    template <class U> void construct(U*) {}
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U> bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

// Pixel (col, row) is element col + row * nCols; row 0 is the bottom row, as in BMP files and
// OpenGL pixel transfers.
class RGBApixmap {
public:
    RGBApixmap() = default;
    RGBApixmap(int rows, int cols);

    bool loadFromBMPFile(const std::string& fileName);
    // Reads the file at path; messages name it shownName (as a scene wrote it), and the one
    // line that says why it failed is also stored in *problem when given.
    bool loadFromBMPFile(const std::string& path, const std::string& shownName,
                         std::string* problem);
    bool writeToBMPFile(const std::string& fileName) const;
    void setChromaKey(int r, int g, int b);

    int getNumRows() const { return nRows; }
    int getNumCols() const { return nCols; }
    RGBA* getPixels() { return pixels.data(); }
    const RGBA* getPixels() const { return pixels.data(); }
    unsigned getTextureName() const { return textureName; }
    void setTextureName(unsigned name) { textureName = name; }

    // Callers keep 0 <= col < nCols and 0 <= row < nRows.
    RGBA getPixel(int col, int row) const { return pixels[col + row * nCols]; }
    void getPixelColor(int col, int row, double& r, double& g, double& b) const {
        pixels[col + row * nCols].getRGB(r, g, b);
    }
    void setPixel(int col, int row, const RGBA& p) { pixels[col + row * nCols] = p; }

    using Pixels = std::vector<RGBA, ZeroedAllocator<RGBA>>;

private:
    int nRows = 0;
    int nCols = 0;
    Pixels pixels;
    unsigned textureName = 0;
};
