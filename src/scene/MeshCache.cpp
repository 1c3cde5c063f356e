// Sharing the geometry of mesh files among the statements of one scene read.
#include "scene/MeshCache.h"

#include <sys/stat.h>

std::shared_ptr<const MeshData> MeshCache::load(const std::string& path,
                                                const std::string& shownName, MeshFileType type,
                                                bool triangulate, std::string& problem) {
    struct stat st;
    const bool known = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (known)
        for (const Entry& e : entries)
            if (e.identity == FileIdentity{st.st_dev, st.st_ino} && e.size == st.st_size &&
                e.modified.tv_sec == st.st_mtim.tv_sec &&
                e.modified.tv_nsec == st.st_mtim.tv_nsec && e.type == type &&
                e.triangulated == triangulate) {
                Mesh::printLoadMessages(shownName, *e.geometry);
                return e.geometry;
            }

    Mesh::LoadReport report;
    std::shared_ptr<const MeshData> g =
        Mesh::loadGeometry(path, shownName, type, triangulate, &report);
    if (!report.problem.empty()) problem = report.problem;
    // Only a file read whole is kept, and only when it is the one looked at above.
    if (known && report.problem.empty() && report.identity == FileIdentity{st.st_dev, st.st_ino})
        entries.push_back({report.identity, st.st_size, st.st_mtim, type, triangulate, g});
    return g;
}
