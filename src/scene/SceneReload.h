// Reading a scene file again while a scene is on show: the new scene counts only if its file
// was read without a problem.
#pragma once

#include <string>

class Scene;

// Reads the file into scene (from the defaults) and tells whether it was read cleanly: the
// file opened, its end reached without a fatal error (which would otherwise end the program)
// and no message printed beyond the loading lines. Every message still reaches standard
// output. On false the scene holds whatever was read and should be dropped.
bool readSceneCleanly(Scene& scene, const std::string& fileName);
