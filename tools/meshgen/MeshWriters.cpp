// Text of the 3VN, 3DM and OBJ files written by the mesh generator.
#include "MeshWriters.h"

#include <cstdio>
#include <fstream>
#include <unordered_map>

namespace meshgen {

// Turns polyhedra and triangle groups into the text of mesh files, and writes such text to disk.
// Every coordinate goes through fixedText, which also drops the minus of a value that rounds to
// zero: -0.0000004 with 6 decimals becomes "0.000000", while "-0.5" keeps its sign. The text
// functions build the whole file in memory, and writeFile stores it unchanged. textOBJ relies on
// the fixed form most, since it merges vertices by comparing their text.
std::string fixedText(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

namespace {

std::string vectorText(Vec3 v, int decimals) {
    return fixedText(v.x, decimals) + " " + fixedText(v.y, decimals) + " " +
           fixedText(v.z, decimals);
}

const int polyhedronDecimals = 12;
const int objDecimals = 6;

void appendVertices(std::string& out, const Polyhedron& p) {
    for (const Vec3& v : p.vertices) out += vectorText(v, polyhedronDecimals) + "\n";
}

void appendIndices(std::string& out, const std::vector<int>& indices) {
    for (size_t k = 0; k < indices.size(); ++k) {
        if (k) out += ' ';
        out += std::to_string(indices[k]);
    }
    out += '\n';
}

} // namespace

std::string text3VN(const Polyhedron& p) {
    std::string out;
    // The counts are vertices, normals and faces; the last two are equal because each face has one
    // normal.
    for (size_t count : {p.vertices.size(), p.faces.size(), p.faces.size()})
        out += std::to_string(count) + "\n";
    appendVertices(out, p);
    for (size_t f = 0; f < p.faces.size(); ++f)
        out += vectorText(p.faceNormal(f), polyhedronDecimals) + "\n";
    for (size_t f = 0; f < p.faces.size(); ++f) {
        out += std::to_string(p.faces[f].size()) + "\n";
        appendIndices(out, p.faces[f]);
        // Repeats the face's own number once per corner, so face 2 with four corners gets "2 2 2
        // 2".
        appendIndices(out, std::vector<int>(p.faces[f].size(), int(f)));
    }
    return out;
}

std::string text3DM(const Polyhedron& p) {
    std::string out;
    out += std::to_string(p.vertices.size()) + "\n" + std::to_string(p.faces.size()) + "\n";
    appendVertices(out, p);
    for (const auto& face : p.faces) {
        out += std::to_string(face.size()) + "\n";
        appendIndices(out, face);
    }
    return out;
}

std::string textOBJ(const std::string& comment, const std::vector<ObjGroup>& groups,
                    std::string& error) {
    // Indices are handed out in the order of first use, which makes the file order fixed.
    std::string vLines, vnLines, faceLines;
    std::unordered_map<std::string, int> positions, normals;
    auto index = [](std::unordered_map<std::string, int>& table, std::string& lines,
                    const char* keyword, Vec3 value) {
        std::string text = vectorText(value, objDecimals);
        // OBJ counts from 1, and the size is taken before the insertion: with two entries in the
        // table, a new text gets 3. For a known text emplace changes nothing and returns the entry
        // with its earlier number.
        auto [it, added] = table.emplace(text, int(table.size()) + 1);
        if (added) lines += std::string(keyword) + " " + text + "\n";
        return it->second;
    };
    // Both tables outlive the groups, so a vertex shared between groups keeps one number
    // throughout the file.
    for (const ObjGroup& group : groups) {
        faceLines += "g " + group.name + "\n";
        for (const auto& triangle : group.triangles) {
            int v[3], n[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = index(positions, vLines, "v", triangle[k].position);
                n[k] = index(normals, vnLines, "vn", triangle[k].normal);
            }
            // Equal numbers mean equal rounded text, so corners that differ only beyond the sixth
            // decimal can end up here. The empty result marks the failure, as a successful one
            // starts with "# "; error is left alone on success.
            if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
                error = "a triangle of group " + group.name + " collapses in the written text";
                return {};
            }
            faceLines += "f";
            for (int k = 0; k < 3; ++k) {
                faceLines += ' ';
                faceLines += std::to_string(v[k]);
                faceLines += "//";
                faceLines += std::to_string(n[k]);
            }
            faceLines += '\n';
        }
    }
    return "# " + comment + "\n" + vLines + vnLines + faceLines;
}

bool writeFile(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, is still
    // caught by the check below.
    if (out) out.close();
    if (!out) {
        error = "can't write file [" + path + "]";
        return false;
    }
    return true;
}

} // namespace meshgen
