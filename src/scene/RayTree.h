// The ray tree of one pixel as the shading traced it: every ray with its hit, medium and colour,
// the shadow feelers of each hit; as text and as lines to draw.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "math/ColorRGB.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"
#include "scene/Light.h"
#include "scene/PathSegment.h"
#include "scene/RayTreeRecorder.h"

class GeometricObject;
class Scene;

struct RayTreeNode {
    enum class Kind { Primary, Reflected, Transmitted, ShadowFeeler };
    Kind kind = Kind::Primary;
    int level = 1; // a feeler: the level of the ray whose hit casts it
    int parent = -1;
    Point3D origin;
    Vector3D direction;
    // Entered objects, oldest first: the medium the ray travels in.
    std::vector<const GeometricObject*> inside;

    bool hit = false;
    const GeometricObject* object = nullptr;
    double t = 0;
    Point3D point;
    Vector3D normal;
    bool entering = false;
    ColorRGB colour;

    int light = -1;        // a feeler: the scene's light it goes to
    double visibility = 0; // a feeler: the light's share that passes
};

class RayTree : public RayTreeRecorder {
public:
    // Records at most maxNodes rays; those beyond are traced but only counted.
    explicit RayTree(const Scene& scene, std::size_t maxNodes = 100000);

    void rayStarted(const Ray& ray) override;
    void rayHit(const HitRecord& hit, const Point3D& point, const Vector3D& normal) override;
    void rayEnded(const ColorRGB& colour) override;
    void feelerCast(const Ray& feeler, double visibility) override;

    // In the order the rays started: a node's children follow it.
    const std::vector<RayTreeNode>& getNodes() const { return nodes; }
    std::size_t getUnrecorded() const { return unrecorded; }
    const Light& getLight(int index) const;

private:
    const Scene& scene;
    std::size_t maxNodes;
    std::vector<RayTreeNode> nodes;
    std::vector<int> open; // rays started and not ended; -1 for those not recorded
    std::size_t unrecorded = 0;
};

// One object as the tree names it: its statement, file:line and definition.
std::string describeObject(const GeometricObject* object);
// "(r, g, b)" as the tree writes colours.
std::string colourText(const ColorRGB& colour);
// Every ray, one line each for the ray, its hit, its medium and its colour; children indented.
std::string formatRayTree(const RayTree& tree);
// Rays from their origin to their hit (misses one unit long), the normals at hits, and the
// feelers to their lights.
std::vector<PathSegment> rayTreeSegments(const RayTree& tree);
