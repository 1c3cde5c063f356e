// Mesh geometry loaded during one scene read, shared by every statement that shows its file.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "objects/Mesh.h"

class MeshCache {
public:
    // The geometry of the file at path, loaded with its messages (naming it shownName) the
    // first time; later requests for the same file (by any path) print the same messages
    // again and share it. Files that cannot be read are tried anew every time; problem
    // receives the message of one that could not be read (and is left alone otherwise).
    std::shared_ptr<const MeshData> load(const std::string& path, const std::string& shownName,
                                         MeshFileType type, bool triangulate, std::string& problem);
    std::size_t size() const { return entries.size(); }

private:
    // A file is the same while its identity, size and modification time are.
    struct Entry {
        FileIdentity identity;
        off_t size;
        timespec modified;
        MeshFileType type;
        bool triangulated;
        std::shared_ptr<const MeshData> geometry;
    };
    std::vector<Entry> entries;
};
