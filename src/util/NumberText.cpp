// Default stream formatting of numbers.
#include "util/NumberText.h"

#include <sstream>

// Each call formats through a new stream, so no precision or flags carry over.
std::string doubleToString(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string intToString(int value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
