// Places of the reader's problems as text.
#include "scene/ReadListener.h"

#include "util/ShownText.h"

std::string placeText(const SourcePosition& where) {
    const std::string file = shownFileName(where.file);
    if (where.line <= 0) return file;
    return file + ":" + std::to_string(where.line) + ":" + std::to_string(where.column);
}
