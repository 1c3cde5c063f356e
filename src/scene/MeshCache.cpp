// Sharing the geometry of mesh files among the statements of one scene read.
#include "scene/MeshCache.h"

#include <sys/stat.h>

std::shared_ptr<const MeshData> MeshCache::load(const std::string& name, MeshFileType type,
                                                bool triangulate) {
    struct stat st;
    const bool known = ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (known)
        for (const Entry& e : entries)
            if (e.identity == FileIdentity{st.st_dev, st.st_ino} && e.size == st.st_size &&
                e.modified.tv_sec == st.st_mtim.tv_sec &&
                e.modified.tv_nsec == st.st_mtim.tv_nsec && e.type == type &&
                e.triangulated == triangulate) {
                Mesh::printLoadMessages(name, *e.geometry);
                return e.geometry;
            }

    FileIdentity read{};
    std::shared_ptr<const MeshData> g = Mesh::loadGeometry(name, type, triangulate, &read);
    // Only a file read whole is kept, and only when it is the one looked at above.
    if (known && read == FileIdentity{st.st_dev, st.st_ino})
        entries.push_back({read, st.st_size, st.st_mtim, type, triangulate, g});
    return g;
}
