// Reading scene files. Interim: the statements are not read yet; a missing file is reported.
#include <fstream>
#include <iostream>

#include "scene/Scene.h"

void Scene::readFromFile(const std::string& fileName) {
    setDefaults();
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        std::cout << "Scene::readFromFile() -> can't find or open file [" << fileName << "]."
                  << std::endl;
        return;
    }
    std::cout << "Loading SDL-file [" << fileName << "]..." << std::endl;
    std::cout << "  -> 0 geometric objects loaded for [" << fileName << "]." << std::endl;
    loaded = true;
}
