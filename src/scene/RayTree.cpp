// Recording a pixel's ray tree and writing it out.
#include "scene/RayTree.h"

#include <sstream>

#include "objects/GeometricObject.h"
#include "objects/Primitive.h"
#include "scene/Scene.h"
#include "util/NumberText.h"

// Builds the tree of traced rays in one flat vector and turns it into indented text or coloured
// lines. The stack open holds the node indices of rays started and not ended, so its top is the
// parent of whatever is recorded next. rayStarted pushes one entry and rayEnded pops one, so the
// calls have to pair up; rayHit fills in the node on top at that moment. Parents are stored before
// their children, which lets formatRayTree work in one forward pass.
RayTree::RayTree(const Scene& sc, std::size_t max) : scene(sc), maxNodes(max) {}

const Light& RayTree::getLight(int index) const {
    // The index is not checked: it has to come from a node's light field, with the scene's lights
    // unchanged since the recording.
    return scene.lights[std::size_t(index)];
}

void RayTree::rayStarted(const Ray& ray) {
    if (nodes.size() >= maxNodes) {
        ++unrecorded;
        // The placeholder keeps starts and ends paired: without it, the rayEnded of this ray would
        // colour and close its nearest recorded ancestor.
        open.push_back(-1);
        return;
    }
    RayTreeNode n;
    // The level decides first, so a ray at level 1 counts as primary whatever isReflected says.
    n.kind = ray.recurseLevel <= 1 ? RayTreeNode::Kind::Primary
             : ray.isReflected     ? RayTreeNode::Kind::Reflected
                                   : RayTreeNode::Kind::Transmitted;
    n.level = ray.recurseLevel;
    // Nodes are not removed, so once the limit is reached nothing more is recorded. A recorded ray
    // therefore has a recorded parent, and -1 here means a root.
    n.parent = open.empty() ? -1 : open.back();
    n.origin = ray.start;
    n.direction = ray.dir;
    for (int i = 0; i < ray.numInside && i < Ray::MAX_INSIDE; ++i)
        n.inside.push_back(ray.inside[i]);
    // Pushed after the parent was read, or the ray would become its own parent. The size before
    // the push_back below is the index the new node gets.
    open.push_back(int(nodes.size()));
    nodes.push_back(std::move(n));
}

void RayTree::rayHit(const HitRecord& hit, const Point3D& point, const Vector3D& normal) {
    if (open.empty() || open.back() < 0) return;
    RayTreeNode& n = nodes[std::size_t(open.back())];
    n.hit = true;
    // A plain pointer, as in inside: the scene's objects have to outlive the text made from this
    // tree.
    n.object = hit.hitObject;
    n.t = hit.hitTime;
    n.point = point;
    n.normal = normal;
    n.entering = hit.isEntering;
}

void RayTree::rayEnded(const ColorRGB& colour) {
    if (open.empty()) return;
    // A ray that was not recorded has no node to colour, but its entry still has to come off the
    // stack.
    if (open.back() >= 0) nodes[std::size_t(open.back())].colour = colour;
    open.pop_back();
}

void RayTree::feelerCast(const Ray& feeler, double visibility) {
    if (nodes.size() >= maxNodes) {
        ++unrecorded;
        return;
    }
    // A feeler is a leaf: it has no end call, so it is not pushed on open.
    RayTreeNode n;
    n.kind = RayTreeNode::Kind::ShadowFeeler;
    n.parent = open.empty() ? -1 : open.back();
    n.level = n.parent >= 0 ? nodes[std::size_t(n.parent)].level : 0;
    n.origin = feeler.start;
    n.direction = feeler.dir;
    n.visibility = visibility;
    // The feeler ends where the light is (its vector is the one from the hit to the light):
    // the nearest light is the one it was cast to.
    const Point3D end = feeler.start + feeler.dir;
    double best = 0;
    for (std::size_t i = 0; i < scene.lights.size(); ++i) {
        const double d = (scene.lights[i].position - end).length();
        // While n.light is -1, best means nothing and the first light is taken unseen. With
        // distances 3, 0 and 0 the loop takes light 0, then light 1, and stays there, since a tie
        // keeps the earlier one.
        if (n.light < 0 || d < best) {
            n.light = int(i);
            best = d;
        }
    }
    nodes.push_back(std::move(n));
}

namespace {

// "(x, y, z)", built by appending (GCC 12 warns wrongly about "(" + a temporary).
std::string triple(double a, double b, double c) {
    std::string s("(");
    s += doubleToString(a);
    s += ", ";
    s += doubleToString(b);
    s += ", ";
    s += doubleToString(c);
    s += ")";
    return s;
}
std::string text(const Point3D& p) {
    return triple(p.x, p.y, p.z);
}
std::string text(const Vector3D& v) {
    return triple(v.x, v.y, v.z);
}

const char* kindName(RayTreeNode::Kind k) {
    switch (k) {
    case RayTreeNode::Kind::Primary:
        return "primary ray";
    case RayTreeNode::Kind::Reflected:
        return "reflected ray";
    case RayTreeNode::Kind::Transmitted:
        return "transmitted ray";
    case RayTreeNode::Kind::ShadowFeeler:
        return "shadow feeler";
    }
    return "ray";
}

} // namespace

std::string describeObject(const GeometricObject* object) {
    if (!object) return "nothing";
    const ObjectOrigin& o = object->origin;
    if (o.statement.empty()) return "an object made without a statement";
    std::string s = o.statement + " (" + (o.file ? *o.file : std::string("text")) + ":" +
                    std::to_string(o.line);
    if (!o.definition.empty()) s += ", DEF " + o.definition;
    return s + ")";
}

std::string colourText(const ColorRGB& c) {
    return triple(c.r, c.g, c.b);
}

std::string formatRayTree(const RayTree& tree) {
    const std::vector<RayTreeNode>& nodes = tree.getNodes();
    // Depths follow from the parents, which always come first.
    std::vector<int> depth(nodes.size(), 0);
    std::ostringstream out;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const RayTreeNode& n = nodes[i];
        // A root stays at 0, its reflected ray gets 1 and a feeler cast from that ray's hit gets
        // 2, so it is indented by four spaces.
        if (n.parent >= 0) depth[i] = depth[std::size_t(n.parent)] + 1;
        const std::string pad(std::size_t(depth[i]) * 2, ' ');
        if (n.kind == RayTreeNode::Kind::ShadowFeeler) {
            out << pad << "shadow feeler, level " << n.level << ": origin " << text(n.origin)
                << ", direction " << text(n.direction);
            // Lights are counted from 1 in the text, so index 0 shows as light 1. A scene without
            // lights leaves -1, and the target is left out.
            if (n.light >= 0)
                out << ", to light " << n.light + 1 << " at "
                    << text(tree.getLight(n.light).position);
            out << ", visibility " << doubleToString(n.visibility) << "\n";
            continue;
        }
        out << pad << kindName(n.kind) << ", level " << n.level << ": origin " << text(n.origin)
            << ", direction " << text(n.direction) << "\n";
        if (n.hit)
            out << pad << "  hits " << describeObject(n.object) << " at t " << doubleToString(n.t)
                << ", point " << text(n.point) << ", normal " << text(n.normal)
                << (n.entering ? ", entering" : ", leaving") << "\n";
        else
            out << pad << "  hits nothing\n";
        out << pad << "  inside: ";
        if (n.inside.empty()) out << "nothing";
        for (std::size_t k = 0; k < n.inside.size(); ++k)
            out << (k ? ", " : "") << describeObject(n.inside[k]) << " priority "
                << n.inside[k]->material.priority;
        out << "\n" << pad << "  returns " << colourText(n.colour) << "\n";
    }
    if (tree.getUnrecorded() > 0)
        out << tree.getUnrecorded() << " more rays were traced and not recorded.\n";
    return out.str();
}

std::vector<PathSegment> rayTreeSegments(const RayTree& tree) {
    std::vector<PathSegment> lines;
    for (const RayTreeNode& n : tree.getNodes()) {
        // The direction is used at full length, because a feeler's vector reaches from the hit to
        // the light.
        if (n.kind == RayTreeNode::Kind::ShadowFeeler) {
            // Yellow where light passes, dark red where it is blocked.
            lines.push_back({n.origin, n.origin + n.direction,
                             n.visibility > 0 ? ColorRGB(1, 1, 0) : ColorRGB(0.5, 0, 0)});
            continue;
        }
        const ColorRGB colour = n.kind == RayTreeNode::Kind::Primary     ? ColorRGB(1, 1, 1)
                                : n.kind == RayTreeNode::Kind::Reflected ? ColorRGB(0, 1, 1)
                                                                         : ColorRGB(1, 0, 1);
        // A copy is normalized, so that a miss is drawn one unit long however long the ray's
        // direction is.
        Vector3D unit = n.direction;
        unit.normalize();
        lines.push_back({n.origin, n.hit ? n.point : n.origin + unit, colour});
        if (n.hit) lines.push_back({n.point, n.point + n.normal * 0.5, ColorRGB(0, 0, 1)});
    }
    return lines;
}
