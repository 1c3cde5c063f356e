// What identifies a render for its tiles: everything that decides the pixels besides the part
// of the picture traced.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Camera;
struct TraceOptions;

// The files a scene was read from: the name as written and the path read (the scene file
// itself first, with its name as given).
using NamedFiles = std::vector<std::pair<std::string, std::string>>;

// Fingerprint lines of a tile file (render/TileFile.h), "key value":
//   scene  a 64-bit FNV-1a hash of the files' contents, in order (a file that cannot be read
//          counts as such);
//   trace  the options of the block loop besides the grid and the rescaling (in the header);
//   seed   the seed of the random numbers;
//   camera the eye, the axes, the near distance and the projection window, exactly.
// Numbers are written so that they read back to the same double, so two tiles of one render
// have the same lines on any machine. The thread count takes no part: it changes nothing.
std::vector<std::string> renderFingerprint(const NamedFiles& files, const TraceOptions& options,
                                           std::uint32_t seed, const Camera& camera);

// The first key whose line differs ("camera"), or "" when the lines are the same.
std::string fingerprintDifference(const std::vector<std::string>& a,
                                  const std::vector<std::string>& b);
