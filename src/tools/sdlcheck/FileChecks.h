// The checks of sdlcheck, one a kind of input file: each loads the file with the system's own
// reader, which prints its messages on standard output as in the viewer, then prints what was
// read on out, and returns whether the reader accepted the whole file.
#pragma once

#include <iosfwd>
#include <string>

bool checkBmpFile(const std::string& file, std::ostream& out);
bool checkCameraPathFile(const std::string& file, std::ostream& out);
bool checkPolylineFile(const std::string& file, std::ostream& out);
