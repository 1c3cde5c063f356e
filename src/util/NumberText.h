// Numbers as a default-formatted text stream writes them (snapshot names, messages, reports).
#pragma once

#include <string>

std::string doubleToString(double value); // at most six significant digits: 2.5, 1e+06
std::string intToString(int value);
