// Where an object's statement came from: keyword, file, line and the definition it was used from.
#pragma once

#include <memory>
#include <string>

struct ObjectOrigin {
    std::string statement; // the keyword as written, empty for objects made in code
    std::shared_ptr<const std::string> file; // shared by every object of one file; none for text
    int line = 0;                            // of the keyword; a definition's objects: the USE's
    std::string definition;                  // the innermost DEF expanded, empty outside them
};
