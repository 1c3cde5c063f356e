// The 8-bit picture of a ray-trace run, painted block by block; the viewer and the batch
// renderer both show exactly these pixels.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <vector>

#include "image/RGBApixmap.h"
#include "math/ColorRGB.h"
#include "trace/BlockTracer.h"

// One colour component as an 8-bit value: NaN is 0, the rest is clamped to [0, 1] and
// rounded to the nearest of the 256 steps.
inline std::uint8_t colourByte(double c) {
    if (!(c > 0)) return 0; // NaN too
    if (c >= 1) return 255;
    // std::lround of c * 255 (halves away from zero) without the library call: the fraction of
    // a positive value below 256 is exact.
    const double x = c * 255;
    const int whole = int(x);
    return std::uint8_t(whole + (x - whole >= 0.5 ? 1 : 0));
}
// colourByte of the three components at once (alpha 255). Clamping to [0, 1] first gives the
// same bytes, a NaN included: the maximum instruction gives its second operand, 0, for one.
inline RGBA colourPixel(const ColorRGB& c) {
    const auto bytes = [](__m128d v) {
        v = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(1));
        const __m128d x = _mm_mul_pd(v, _mm_set1_pd(255));
        const __m128i whole = _mm_cvttpd_epi32(x);
        const __m128d up = _mm_cmpge_pd(_mm_sub_pd(x, _mm_cvtepi32_pd(whole)), _mm_set1_pd(0.5));
        // A lane of up is all ones, -1 as an integer, where the value rounds up.
        return _mm_sub_epi32(whole,
                             _mm_shuffle_epi32(_mm_castpd_si128(up), _MM_SHUFFLE(3, 3, 2, 0)));
    };
    // The three values 0..255 packed to the low bytes, r lowest.
    const __m128i rgb = _mm_unpacklo_epi64(bytes(_mm_set_pd(c.g, c.r)), bytes(_mm_set_sd(c.b)));
    const __m128i words = _mm_packs_epi32(rgb, rgb);
    const auto packed = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    return RGBA(std::uint8_t(packed), std::uint8_t(packed >> 8), std::uint8_t(packed >> 16), 255);
}

class TraceCanvas : public TraceSink {
public:
    // A picture of the window's size; its pixels start as they are given (black, or what
    // the OpenGL drawing left).
    TraceCanvas(int width, int height);

    void fillRect(int x1, int y1, int x2, int y2, const ColorRGB& colour) override;
    void rowFinished(int rowsDone, int rowCount) override;
    void imageNormalized(const std::vector<ColorRGB>& pixels) override;
    // Filling only stores pixels: disjoint blocks may be filled at the same time.
    bool fillsConcurrently() const override { return true; }

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    RGBApixmap& getImage() { return image; }
    const RGBApixmap& getImage() const { return image; }

private:
    int width, height;
    RGBApixmap image;
};
