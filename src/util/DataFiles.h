// Finding the program's own data files (the built-in shapes) by their fixed relative paths.
#pragma once

#include <string>

// The relative path itself when it leads to a file from the working directory; otherwise the
// same path under the data directory beside the installed executable (its
// ../share/sdlview/), under the source tree it was built from, or under the directory it was
// configured to be installed in, the first that has the file. None of them: the path as given.
std::string findDataFile(const std::string& relative);
