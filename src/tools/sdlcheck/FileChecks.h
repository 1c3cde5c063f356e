// The checks of sdlcheck, one a kind of input file: each loads the file with the system's own
// reader, prints what was read on out, and returns whether the reader accepted the whole file.
// The readers of images, camera paths, polylines and meshes print their messages on standard
// output (the OBJ library on standard error) as in the viewer; the scene check turns the scene
// reader's problems into compiler-style lines instead.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

struct CheckOptions {
    bool strict = false;  // scenes: warnings (lowered values) count as problems
    bool verbose = false; // scenes: the reader's own lines on standard output too
};

// "1 point", "3 points": a count and its noun, as the checks' lines give them.
std::string counted(std::uint64_t n, const char* one, const char* many);
// "x from 0 to 10, y from -1 to 2": the first axes (at most 3) of a box.
std::string boundsText(const double* low, const double* high, int axes = 3);

bool checkBmpFile(const std::string& file, std::ostream& out);
bool checkCameraPathFile(const std::string& file, std::ostream& out);
bool checkPolylineFile(const std::string& file, std::ostream& out);
// A mesh file of any type the MESH statement reads (by the last three characters of its name),
// read and triangulated as the statement does.
bool checkMeshFile(const std::string& file, std::ostream& out);
// An OBJ model as its library reads it, with its material library; then as a mesh.
bool checkObjFile(const std::string& file, std::ostream& out);
// A scene file with the files it includes and names; true when the reader met no problem.
bool checkSceneFile(const std::string& file, const CheckOptions& options, std::ostream& out);
