// A polygon mesh: drawn from its polygons, traced as a convex solid or triangle by triangle.
#pragma once

#include <memory>
#include <string>

#include "objects/MeshData.h"
#include "objects/Primitive.h"
#include "util/InputFile.h"

// The formats of mesh files, in this order.
enum MeshFileType { MESH_3VN = 0, MESH_3DV = 1, MESH_3DM = 2, MESH_OBJ = 3 };

class Mesh : public Primitive {
public:
    bool smoothShading = false; // triangle hits interpolate the corner normals
    std::string fileName;

    // Empty: no lists.
    Mesh();
    // Reads the file (readFromFile).
    Mesh(const std::string& fileName, MeshFileType type);
    // Shows geometry that is already loaded.
    Mesh(std::shared_ptr<const MeshData> geometry, const std::string& fileName);

    // Replaces the geometry by the file's, after the messages of reading; a file that cannot
    // be read leaves the mesh empty (MeshFile.cpp).
    void readFromFile(const std::string& name, MeshFileType type);
    // Writes the geometry in one of the text formats; an empty mesh writes nothing.
    void writeToFile(const std::string& name, MeshFileType type) const;
    // What loading a file did: the file read whole (left as it was when none was), and the
    // message of a file that could not be read, without its line end (empty when it was read).
    struct LoadReport {
        FileIdentity identity;
        std::string problem;
    };
    // Reads the file at path into geometry of its own, triangulated when asked, with the
    // messages of both naming the file shownName: an empty one when the file cannot be read.
    static std::shared_ptr<const MeshData> loadGeometry(const std::string& path,
                                                        const std::string& shownName,
                                                        MeshFileType type, bool triangulate,
                                                        LoadReport* report = nullptr);
    // The messages of loadGeometry for geometry read from the file before.
    static void printLoadMessages(const std::string& shownName, const MeshData& geometry);

    bool isEmpty() const { return geometryData->isEmpty(); }
    // No lists any more; smoothShading and whether it was triangulated stay.
    void releaseData();
    // Cuts the faces into triangles (once) and switches hit to the triangle test.
    void triangulate();

    int vertexCount() const { return geometryData->vertexCount(); }
    int normalCount() const { return geometryData->normalCount(); }
    int faceCount() const { return geometryData->faceCount(); }
    int triangleCount() const { return geometryData->triangleCount(); }
    bool triangulated() const { return geometryData->triangulated; }
    const MeshData& geometry() const { return *geometryData; }
    const std::shared_ptr<const MeshData>& sharedGeometry() const { return geometryData; }

    // The box of the placed vertices with margin 0.1; a moment of motion blur may get a larger
    // one that no more rays can hit through (Mesh.cpp).
    void makeExtent() override;
    bool makeExtentFor(const AffineMatrix& placed, BoxExtent& out) const override;
    void drawOpenGL(ObjectPainter& painter) const override;
    bool hit(const Ray& ray, HitList& inter) const override;
    // The nearest record, found by a walk that the nearest hit so far prunes.
    bool firstHit(const Ray& ray, HitList& inter) const override;
    void surfaceCoordinates(const HitRecord& h, double& u, double& v) const override;
    bool localBounds(Box& box) const override;

    // The triangle test visiting every triangle in order, without the hierarchy: what hit
    // gives for a triangulated mesh (the tests compare the two).
    bool hitEveryTriangle(const Ray& ray, HitList& inter) const;

private:
    std::shared_ptr<const MeshData> geometryData; // never null

    bool hitWith(const Ray& ray, bool everyTriangle, HitList& inter) const;
    bool triangleHits(const Point3D& s, const Vector3D& d, double epsilon, bool everyTriangle,
                      HitList& inter) const;
    HitRecord triangleRecord(int i, const Point3D& s, const Vector3D& d, double t, double u,
                             double v) const;
    bool convexHits(const Point3D& s, const Vector3D& d, HitList& inter) const;
};
