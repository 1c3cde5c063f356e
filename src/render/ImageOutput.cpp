// Image output of the batch renderer.
#include "render/ImageOutput.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "image/PngWriter.h"
#include "util/OutputFile.h"

ImageType imageTypeOf(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".png") return ImageType::PNG;
    if (ext == ".bmp") return ImageType::BMP;
    return ImageType::None;
}

std::string outputProblem(const std::string& fileName) {
    if (imageTypeOf(fileName) == ImageType::None)
        return "unknown image type (use .png or .bmp) [" + fileName + "]";
    return outputFileProblem(fileName);
}

bool writeImageFile(const RGBApixmap& image, const std::string& fileName) {
    switch (imageTypeOf(fileName)) {
    case ImageType::PNG:
        return writePNGFile(image, fileName);
    case ImageType::BMP:
        return image.writeToBMPFile(fileName);
    case ImageType::None:
        break;
    }
    return false;
}
