// libFuzzer target of the mesh text formats (3VN, 3DV, 3DM) and of what meshes do with them.
//
// scripts/fuzz builds and runs it (scripts/fuzz 300 mesh_fuzz for five minutes); an input that
// fails is kept under build/fuzz/fuzz-runs/mesh_fuzz/ and belongs under
// tests/data/mesh/ as a regression fixture with a test.
//
// The first byte chooses the format, the rest is the file. A read either fails with its one
// message and an empty mesh, or gives a mesh whose every index is in range and whose counts the
// file could hold. The mesh is then triangulated, written in its format and read again (the
// same counts and corners), and traced: the hierarchy must give the records of the loop over
// every triangle, and the first record must be the first of the list.
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "objects/Mesh.h"

namespace {

std::string inPath[3], outPath;
std::ostringstream printed;

void check(bool condition, const char* what) {
    if (!condition) {
        std::cerr << "mesh_fuzz: " << what << std::endl;
        std::abort();
    }
}

bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameRecord(const HitRecord& a, const HitRecord& b) {
    return same(a.hitTime, b.hitTime) && a.surface == b.surface && a.isEntering == b.isEntering &&
           same(a.hitPoint.x, b.hitPoint.x) && same(a.hitPoint.y, b.hitPoint.y) &&
           same(a.hitPoint.z, b.hitPoint.z) && same(a.baryU, b.baryU) && same(a.baryV, b.baryV) &&
           same(a.hitNormal.x, b.hitNormal.x) && same(a.hitNormal.y, b.hitNormal.y) &&
           same(a.hitNormal.z, b.hitNormal.z);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string base = "/tmp/mesh_fuzz." + std::to_string(getpid());
    inPath[0] = base + ".in.3vn";
    inPath[1] = base + ".in.3dv";
    inPath[2] = base + ".in.3dm";
    outPath = base + ".out";
    std::cout.rdbuf(printed.rdbuf());
    std::atexit([] {
        for (const std::string& p : inPath) std::remove(p.c_str());
        std::remove(outPath.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int format = data[0] % 3;
    const MeshFileType type = MeshFileType(format);
    const std::string& path = inPath[format];
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    printed.str("");
    Mesh m;
    m.readFromFile(path, type);
    const std::string out = printed.str();
    const std::string reading = "Reading mesh from [" + path + "]...\n";
    const MeshData& g = m.geometry();
    const bool counted = out.find("  -> #vertices(") != std::string::npos;
    if (!counted) {
        check(g.vertexCount() == 0 && g.normalCount() == 0 && g.faceCount() == 0,
              "a refused file left something");
        const std::string message = out.rfind(reading, 0) == 0 ? out.substr(reading.size()) : out;
        check(message.rfind("Mesh::readFromFile() -> ", 0) == 0, "a refusal without its message");
        check(message.find('\n') == message.size() - 1, "more than one message line");
        return 0;
    }
    check(out.rfind(reading, 0) == 0, "no progress line");
    check(g.indicesInRange(), "an index out of range");
    std::size_t corners = 0;
    for (const MeshFace& f : g.faceList) {
        check(f.cornerCount >= 3, "a face of fewer than 3 corners");
        corners += std::size_t(f.cornerCount);
    }
    check(corners == g.cornerList.size(), "corners not shared out among the faces");
    check(g.vertexList.size() + g.normalList.size() + corners <= size, "more numbers than bytes");

    const std::size_t faces = g.faceList.size();
    printed.str("");
    m.triangulate(); // new geometry: g is gone
    check(std::size_t(m.triangleCount()) == corners - 2 * faces, "not n - 2 triangles a face");

    if (!m.isEmpty()) {
        m.writeToFile(outPath, type);
        Mesh back;
        back.readFromFile(outPath, type);
        const MeshData& h = back.geometry();
        check(h.vertexCount() == m.vertexCount() && h.normalCount() == m.normalCount() &&
                  h.faceCount() == m.faceCount(),
              "counts changed by writing");
        for (std::size_t i = 0; i < h.cornerList.size(); ++i)
            check(h.cornerList[i].vertexIndex == m.geometry().cornerList[i].vertexIndex &&
                      h.cornerList[i].normalIndex == m.geometry().cornerList[i].normalIndex,
                  "corners changed by writing");
    }

    m.makeExtent();
    const MeshData& t = m.geometry();
    for (int i = 0; i < 24; ++i) {
        Point3D s(0, 0, 0);
        if (!t.vertexList.empty()) s = t.vertexList[std::size_t(i) % t.vertexList.size()];
        const Ray ray(s + Vector3D(0.5 - (i & 1), 3.0 - (i % 5), 7.0 - i),
                      Vector3D(i % 3 - 1.0, 0.25 * (i % 4) - 0.4, 1.0 - 0.1 * i));
        HitList fast, every, first;
        const bool a = m.hit(ray, fast), b = m.hitEveryTriangle(ray, every);
        const bool c = m.firstHit(ray, first);
        check(a == b && b == c, "the hierarchy and the loop disagree on a hit");
        if (!a) continue;
        check(fast.numHits == every.numHits, "the hierarchy and the loop disagree on the count");
        for (int k = 0; k < fast.numHits; ++k)
            check(sameRecord(fast.hits[k], every.hits[k]), "a record differs");
        check(sameRecord(first.hits[0], every.hits[0]), "the first record differs");
    }
    return 0;
}
