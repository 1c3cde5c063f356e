// Whether a file can be written, asked before the work that produces it is done.
#pragma once

#include <string>

// Why fileName could not be created or replaced ("no such directory [dir]", ...); empty when it
// can.
std::string outputFileProblem(const std::string& fileName);

// Removes a half-written output, which is of no use; devices and pipes are left alone.
void removePartialOutput(const std::string& fileName);
