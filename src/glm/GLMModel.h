// The OBJ model record of GLMLib and its parts: triangles, groups and materials.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Vertex, normal, texture coordinate and facet normal indices are 1-based (element 0 of those
// arrays is never referred to); 0 means "none". Triangle and material indices are 0-based.
struct GLMTriangle {
    std::uint32_t vindices[3] = {0, 0, 0};
    std::uint32_t nindices[3] = {0, 0, 0};
    std::uint32_t tindices[3] = {0, 0, 0};
    std::uint32_t findex = 0;
};

struct GLMMaterial {
    std::string name;
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float emissive[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float shininess = 0.0f; // OpenGL's 0 ... 128
};

struct GLMGroup {
    std::string name;
    std::uint32_t numtriangles = 0;
    std::vector<std::uint32_t> triangles; // numtriangles indices into the model's triangles
    std::uint32_t material = 0;
    std::unique_ptr<GLMGroup> next;
};

// Arrays hold (count + 1) elements of 3 floats (texture coordinates: 2), or are empty for
// "none"; vertices always have at least element 0.
struct GLMModel {
    std::string pathname;
    std::string mtllibname; // empty: the file names no material library

    std::uint32_t numvertices = 0;
    std::vector<float> vertices;
    std::uint32_t numnormals = 0;
    std::vector<float> normals;
    std::uint32_t numtexcoords = 0;
    std::vector<float> texcoords;
    std::uint32_t numfacetnorms = 0;
    std::vector<float> facetnorms;

    std::uint32_t numtriangles = 0;
    std::vector<GLMTriangle> triangles;

    std::uint32_t nummaterials = 0;
    std::vector<GLMMaterial> materials;

    std::uint32_t numgroups = 0;
    std::unique_ptr<GLMGroup> groups; // newest first; "default", made first, is the last

    float position[3] = {0.0f, 0.0f, 0.0f};

    // Name lookups for _glmFindGroup and _glmFindMaterial, so that files with many groups or
    // materials read in linear time. They are rebuilt from the list and the table whenever
    // their counts no longer match; names are not expected to change after reading.
    std::unordered_map<std::string, GLMGroup*> groupIndex;
    std::unordered_map<std::string, std::uint32_t> materialIndex;
    std::uint32_t indexedMaterials = 0;

    GLMModel() = default;
    ~GLMModel();
    GLMModel(const GLMModel&) = delete;
    GLMModel& operator=(const GLMModel&) = delete;
};
