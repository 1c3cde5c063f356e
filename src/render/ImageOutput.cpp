// Image output of the batch renderer.
#include "render/ImageOutput.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "image/PfmWriter.h"
#include "image/PngWriter.h"
#include "util/OutputFile.h"
#include "util/ShownText.h"

// Picks the output format by the file name's extension and hands the picture to the matching
// writer. The early check of a name and the later writing use the same test, so a name of unknown
// type is refused by both. A part smaller than the picture is first copied into a picture of its
// own.
ImageType imageTypeOf(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char can hold in a non-ASCII name.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".png") return ImageType::PNG;
    if (ext == ".bmp") return ImageType::BMP;
    if (ext == ".pfm") return ImageType::PFM;
    return ImageType::None;
}

std::string outputProblem(const std::string& fileName) {
    if (imageTypeOf(fileName) == ImageType::None)
        return "unknown image type (use .png, .bmp or .pfm) [" + shownFileName(fileName) + "]";
    return outputFileProblem(fileName);
}

bool writeImageFile(const RGBApixmap& image, const std::vector<ColorRGB>& colours,
                    const PixelRect& part, const std::string& fileName, int pngLevel,
                    int pngThreads) {
    const int width = image.getNumCols(), height = image.getNumRows();
    const bool whole = part == PixelRect{0, 0, width, height};
    const int w = part.x1 - part.x0, h = part.y1 - part.y0;
    const ImageType type = imageTypeOf(fileName);
    if (type == ImageType::PFM) {
        if (whole) return writePFMFile(colours, width, height, fileName);
        std::vector<ColorRGB> cut;
        // An empty region, or colours that don't number width * height, leave cut empty, so the
        // loops never index past the array.
        if (w > 0 && h > 0 && colours.size() == std::size_t(width) * std::size_t(height)) {
            cut.reserve(std::size_t(w) * std::size_t(h));
            for (int y = part.y0; y < part.y1; ++y)
                for (int x = part.x0; x < part.x1; ++x)
                    cut.push_back(colours[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
        }
        return writePFMFile(cut, w, h, fileName);
    }
    if (type == ImageType::None) return false;
    RGBApixmap cut;
    if (!whole) {
        // Rows come before columns here. A part from (10, 20) to (14, 23) gives 3 rows of 4, and
        // its pixel (0, 0) is the picture's (10, 20).
        cut = RGBApixmap(h, w);
        for (int y = 0; y < cut.getNumRows(); ++y)
            for (int x = 0; x < cut.getNumCols(); ++x)
                cut.setPixel(x, y, image.getPixel(part.x0 + x, part.y0 + y));
    }
    const RGBApixmap& out = whole ? image : cut;
    return type == ImageType::PNG ? writePNGFile(out, fileName, pngLevel, pngThreads)
                                  : out.writeToBMPFile(fileName);
}
