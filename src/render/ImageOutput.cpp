// Image output of the batch renderer.
#include "render/ImageOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "image/PngWriter.h"

ImageType imageTypeOf(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".png") return ImageType::PNG;
    if (ext == ".bmp") return ImageType::BMP;
    return ImageType::None;
}

std::string outputProblem(const std::string& fileName) {
    namespace fs = std::filesystem;
    if (imageTypeOf(fileName) == ImageType::None)
        return "unknown image type (use .png or .bmp) [" + fileName + "]";
    std::error_code ec;
    const fs::path path(fileName);
    if (fs::is_directory(path, ec)) return "the output is a directory [" + fileName + "]";
    if (fs::exists(path, ec)) {
        if (access(fileName.c_str(), W_OK) != 0) return "can't write file [" + fileName + "]";
        return "";
    }
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    if (!fs::is_directory(dir, ec)) return "no such directory [" + dir.string() + "]";
    if (access(dir.c_str(), W_OK | X_OK) != 0)
        return "can't write into directory [" + dir.string() + "]";
    return "";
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
