// GLMLib's model record and its readers: OBJ files in two passes, MTL libraries, name lookups.
#include "glm/GLMLib.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <new>
#include <set>

#include "glm/GLMTextReader.h"
#include "util/ProgramExit.h"
#include "util/ShownText.h"

GLMModel::~GLMModel() {
    // One group at a time: the list's own destructors would recurse once per group.
    while (groups) groups = std::move(groups->next);
}

namespace {
thread_local std::string lastFatal;

// The messages of files the library cannot read at all end the program.
[[noreturn]] void endProgram(const std::string& message) {
    std::cerr << message << std::endl;
    lastFatal = message;
    exitProgram(1);
}

} // namespace

const std::string& GLMLib::fatalMessage() {
    return lastFatal;
}

void glmRequire(bool condition, const char* operation, const char* what) {
    if (condition) return;
    std::cerr << "GLMLib::" << operation << "() -> assertion failed [" << what << "]." << std::endl;
    std::abort();
}

namespace {

// Element counts are 32-bit and the arrays hold one element more.
constexpr std::uint64_t MAX_COUNT = 0xfffffffeu;
constexpr int MAX_REPORTS = 10;

// The problems met in one file: one message a line, the first MAX_REPORTS printed with their
// place, the others only counted and summed up by finish().
class ProblemLog {
public:
    ProblemLog(const char* operation_, const std::string& file_)
        : operation(operation_), file(file_) {}

    // Whether a message about the current line may be printed; counts it either way.
    bool admit(const GLMTextReader& in) {
        if (in.lineNumber() == lastLine) return false;
        lastLine = in.lineNumber();
        if (printed == MAX_REPORTS) {
            ++unreported;
            return false;
        }
        ++printed;
        return true;
    }
    void report(const GLMTextReader& in, const char* text) {
        if (admit(in))
            std::cerr << "GLMLib::" << operation << "() -> " << text << " [" << shownFileName(file)
                      << ":" << in.lineNumber() << "]." << std::endl;
    }
    void finish() const {
        if (unreported > 0)
            std::cerr << "GLMLib::" << operation << "() -> further problems not reported ["
                      << unreported << "]." << std::endl;
    }

private:
    const char* operation;
    const std::string& file;
    std::uint64_t lastLine = 0;
    int printed = 0;
    std::uint64_t unreported = 0;
};

// A whole word as a finite float; a leading '+' is allowed, as C's formatted input allows it.
// Values below the float range become 0 or subnormal rather than an error.
bool parseFloat(const std::string& w, float& out) {
    const char* p = w.data();
    const char* const e = p + w.size();
    if (p < e && *p == '+') ++p;
    if (p < e && (*p == '+' || *p == '-') && p != w.data()) return false;
    float f;
    auto [q, ec] = std::from_chars(p, e, f);
    if (ec == std::errc::result_out_of_range) {
        double d;
        auto [qd, ecd] = std::from_chars(p, e, d);
        if (ecd != std::errc()) return false;
        q = qd;
        f = float(d);
    } else if (ec != std::errc()) {
        return false;
    }
    if (q != e || !std::isfinite(f)) return false;
    out = f;
    return true;
}

// Reads up to n numbers of the current line into out (unread and malformed ones are 0).
// Returns how many there were, or -1 when one of them was malformed.
int readFloats(GLMTextReader& file, std::string& word, float* out, int n) {
    int got = 0;
    bool malformed = false;
    for (int k = 0; k < n; ++k) {
        out[k] = 0.0f;
        if (!file.nextWord(word)) continue;
        ++got;
        if (file.wordCut() || !parseFloat(word, out[k])) {
            out[k] = 0.0f;
            malformed = true;
        }
    }
    return malformed ? -1 : got;
}

// The shapes of a face corner: v, v/t, v//n, v/t/n.
enum class Shape : unsigned char { NONE, V, VT, VN, VTN };

struct Corner {
    std::int64_t v = 0, t = 0, n = 0;
    Shape shape = Shape::NONE;
};

// An optionally signed decimal integer at p; a value beyond 64 bits saturates (it is out of
// range as an index either way).
bool parseIndex(const char*& p, const char* e, std::int64_t& out) {
    const char* start = p;
    if (p < e && *p == '+') ++p;
    const bool negative = p < e && *p == '-' && p == start;
    const char* digits = negative ? p + 1 : p;
    if (digits == e || *digits < '0' || *digits > '9') return false;
    auto [q, ec] = std::from_chars(p, e, out);
    if (ec == std::errc::result_out_of_range) {
        out = negative ? INT64_MIN : INT64_MAX;
        q = digits;
        while (q < e && *q >= '0' && *q <= '9') ++q;
    } else if (ec != std::errc()) {
        return false;
    }
    p = q;
    return true;
}

// A corner word in one of the four shapes, wholly; Shape::NONE otherwise.
Corner parseCorner(const std::string& w) {
    Corner c;
    const char* p = w.data();
    const char* const e = p + w.size();
    if (!parseIndex(p, e, c.v)) return c;
    if (p == e) {
        c.shape = Shape::V;
        return c;
    }
    if (*p++ != '/' || p == e) return c;
    if (*p == '/') {
        ++p;
        if (parseIndex(p, e, c.n) && p == e) c.shape = Shape::VN;
        return c;
    }
    if (!parseIndex(p, e, c.t)) return c;
    if (p == e) {
        c.shape = Shape::VT;
        return c;
    }
    if (*p++ == '/' && parseIndex(p, e, c.n) && p == e) c.shape = Shape::VTN;
    return c;
}

bool hasTexture(Shape s) {
    return s == Shape::VT || s == Shape::VTN;
}
bool hasNormal(Shape s) {
    return s == Shape::VN || s == Shape::VTN;
}

struct FaceEnd {
    std::uint64_t corners = 0;
    bool stray = false; // a word that is no corner of the face's shape ended it (no comment)
};

// Reads the corners of a face line, all in the shape of the first one, and hands each to take.
// The first word that is not such a corner ends the face; the rest of the line is dropped.
// Both passes read faces through this, so they count the same corners.
template <class Take> FaceEnd readFace(GLMTextReader& file, std::string& word, Take&& take) {
    FaceEnd face;
    Shape shape = Shape::NONE;
    while (file.nextWord(word)) {
        const Corner c = file.wordCut() ? Corner() : parseCorner(word);
        if (c.shape == Shape::NONE || (shape != Shape::NONE && c.shape != shape)) {
            face.stray = word[0] != '#';
            break;
        }
        shape = c.shape;
        take(c);
        ++face.corners;
    }
    return face;
}

// An OBJ index to a 1-based one: positive ones count from the start (up to total, which allows
// references to elements further down the file), negative ones back from the last element
// read so far. False for 0 and for indices outside.
bool resolveIndex(std::int64_t index, std::uint32_t readSoFar, std::uint32_t total,
                  std::uint32_t& out) {
    if (index > 0 && index <= std::int64_t(total)) {
        out = std::uint32_t(index);
        return true;
    }
    if (index >= 0) return false;
    const std::int64_t back = std::int64_t(readSoFar) + 1 + index;
    if (back < 1) return false;
    out = std::uint32_t(back);
    return true;
}

// The group a group line names: its first word; a bare "g" returns to "default".
std::string groupName(GLMTextReader& file, std::string& word, ProblemLog* log) {
    if (!file.nextWord(word)) return "default";
    if (file.wordCut() && log) log->report(file, "word longer than 65536 characters cut");
    return word;
}

void indexGroups(GLMModel* model) {
    model->groupIndex.clear();
    // emplace keeps the first of equal names: the one a search from the front meets first.
    for (GLMGroup* g = model->groups.get(); g; g = g->next.get())
        model->groupIndex.emplace(g->name, g);
}

void indexMaterials(GLMModel* model) {
    model->materialIndex.clear();
    const std::uint32_t n = std::min<std::uint64_t>(model->nummaterials, model->materials.size());
    for (std::uint32_t i = 0; i < n; ++i) model->materialIndex.emplace(model->materials[i].name, i);
    model->indexedMaterials = model->nummaterials;
}

bool findMaterial(GLMModel* model, const std::string& name, std::uint32_t& index) {
    if (model->indexedMaterials != model->nummaterials) indexMaterials(model);
    const auto it = model->materialIndex.find(name);
    if (it == model->materialIndex.end()) return false;
    index = it->second;
    return true;
}

void printMissingMaterial(const std::string& name) {
    std::cerr << "GLMLib::_glmFindMaterial() -> can't find material [" << shownToken(name) << "]."
              << std::endl;
}

} // namespace

std::string GLMLib::_glmDirName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

GLMGroup* GLMLib::_glmFindGroup(GLMModel* model, const std::string& name) {
    glmRequire(model, "_glmFindGroup", "model");
    if (model->groupIndex.size() != model->numgroups) indexGroups(model);
    const auto it = model->groupIndex.find(name);
    return it == model->groupIndex.end() ? nullptr : it->second;
}

GLMGroup* GLMLib::_glmAddGroup(GLMModel* model, const std::string& name) {
    glmRequire(model, "_glmAddGroup", "model");
    if (GLMGroup* found = _glmFindGroup(model, name)) return found;
    auto group = std::make_unique<GLMGroup>();
    group->name = name;
    group->next = std::move(model->groups);
    model->groups = std::move(group);
    ++model->numgroups;
    if (model->groupIndex.size() + 1 == model->numgroups)
        model->groupIndex.emplace(name, model->groups.get());
    return model->groups.get();
}

std::uint32_t GLMLib::_glmFindMaterial(GLMModel* model, const std::string& name) {
    glmRequire(model, "_glmFindMaterial", "model");
    std::uint32_t index = 0;
    if (!findMaterial(model, name, index)) printMissingMaterial(name);
    return index;
}

void GLMLib::_glmDelete(GLMModel* model) {
    glmRequire(model, "_glmDelete", "model");
    delete model;
}

void GLMLib::_glmReadMTL(GLMModel* model, const std::string& name) {
    glmRequire(model, "_glmReadMTL", "model");
    const std::string path = _glmDirName(model->pathname) + name;
    GLMTextReader file;
    if (!file.open(path)) {
        endProgram("GLMLib::_glmReadMTL() -> can't open material file [" + shownFileName(path) +
                   "].");
    }
    ProblemLog log("_glmReadMTL", path);
    std::string word;

    std::uint64_t count = 1;
    if (file.isUtf16()) {
        std::cerr << "GLMLib::_glmReadMTL() -> UTF-16 text is not supported ["
                  << shownFileName(path) << "]." << std::endl;
    } else {
        while (file.nextLine() && count <= MAX_COUNT)
            if (file.nextWord(word) && word[0] == 'n') ++count;
    }
    if (count > MAX_COUNT) {
        std::cerr << "GLMLib::_glmReadMTL() -> more materials than the model can count ["
                  << shownFileName(path) << "]." << std::endl;
        count = 1;
    }

    model->materials.assign(count, GLMMaterial());
    model->materials[0].name = "default";
    model->nummaterials = std::uint32_t(count);

    std::uint32_t index = 0;
    const bool readable = count > 1 && file.rewind();
    while (readable && file.nextLine()) {
        if (!file.nextWord(word)) continue;
        GLMMaterial& m = model->materials[index];
        if (word[0] == 'n') {
            if (index + 1 == count) {
                log.report(file, "file changed while being read");
                break;
            }
            GLMMaterial& next = model->materials[++index];
            file.nextWord(word);
            if (file.wordCut()) log.report(file, "word longer than 65536 characters cut");
            next.name = word;
        } else if (word == "Ns") {
            // Only Ns is the specular exponent (Ni, the index of refraction, is not); its
            // 0 ... 1000 maps onto OpenGL's 0 ... 128.
            float s;
            if (readFloats(file, word, &s, 1) == 1)
                m.shininess = float(std::clamp(double(s), 0.0, 1000.0) / 1000.0 * 128.0);
            else
                log.report(file, "malformed line ignored");
        } else if (word[0] == 'K' && word.size() > 1 &&
                   (word[1] == 'a' || word[1] == 'd' || word[1] == 's')) {
            float* colour = word[1] == 'a' ? m.ambient : word[1] == 'd' ? m.diffuse : m.specular;
            float rgb[3];
            const int got = readFloats(file, word, rgb, 3);
            if (got == 1) {
                // "K? r" alone is a grey.
                rgb[1] = rgb[2] = rgb[0];
            } else if (got != 3) {
                log.report(file, "malformed line ignored");
                continue;
            }
            std::copy(rgb, rgb + 3, colour);
        }
    }
    indexMaterials(model);
    log.finish();
}

bool GLMLib::_glmFirstPass(GLMModel* model, GLMTextReader& file) {
    glmRequire(model, "_glmFirstPass", "model");
    ProblemLog log("_glmFirstPass", model->pathname);
    GLMGroup* group = _glmAddGroup(model, "default");
    std::uint64_t numvertices = 0, numnormals = 0, numtexcoords = 0, numtriangles = 0;
    std::string word;
    bool tooMany = false;
    while (!tooMany && file.nextLine()) {
        if (!file.nextWord(word)) continue;
        switch (word[0]) {
        case 'v':
            if (word == "v") {
                ++numvertices;
            } else if (word == "vn") {
                ++numnormals;
            } else if (word == "vt") {
                ++numtexcoords;
            } else {
                endProgram("GLMLib::_glmFirstPass() -> unknown token encountered [" +
                           shownToken(word) + "].");
            }
            tooMany = std::max({numvertices, numnormals, numtexcoords}) > MAX_COUNT;
            break;
        case 'm':
            if (!file.nextWord(word)) {
                log.report(file, "material library line without a name ignored");
                break;
            }
            if (file.wordCut()) log.report(file, "word longer than 65536 characters cut");
            model->mtllibname = word;
            _glmReadMTL(model, model->mtllibname);
            break;
        case 'g': {
            // A cut name is reported by the second pass, which cuts it alike.
            std::string name = groupName(file, word, nullptr);
            tooMany = model->numgroups >= MAX_COUNT;
            if (!tooMany) group = _glmAddGroup(model, name);
            break;
        }
        case 'f': {
            const FaceEnd face = readFace(file, word, [](const Corner&) {});
            if (face.corners < 3) break;
            numtriangles += face.corners - 2;
            tooMany = numtriangles > MAX_COUNT;
            // The group's count is at most the model's.
            if (!tooMany) group->numtriangles += std::uint32_t(face.corners - 2);
            break;
        }
        default:
            break;
        }
    }
    log.finish();
    if (tooMany) {
        std::cerr << "GLMLib::_glmFirstPass() -> more elements than the model can count ["
                  << shownFileName(model->pathname) << "]." << std::endl;
        return false;
    }
    model->numvertices = std::uint32_t(numvertices);
    model->numnormals = std::uint32_t(numnormals);
    model->numtexcoords = std::uint32_t(numtexcoords);
    model->numtriangles = std::uint32_t(numtriangles);
    for (GLMGroup* g = model->groups.get(); g; g = g->next.get()) {
        g->triangles.assign(g->numtriangles, 0);
        g->numtriangles = 0;
    }
    return true;
}

bool GLMLib::_glmSecondPass(GLMModel* model, GLMTextReader& file) {
    glmRequire(model, "_glmSecondPass", "model");
    ProblemLog log("_glmSecondPass", model->pathname);
    // The arrays were sized by the first pass; every write below is checked against them, and
    // a file that no longer fits them (it changed in between) is refused.
    const auto sized = [](const std::vector<float>& a, std::uint32_t count, int width) {
        return count == 0 || a.size() == width * (std::size_t(count) + 1);
    };
    bool changed = !sized(model->vertices, model->numvertices, 3) ||
                   !sized(model->normals, model->numnormals, 3) ||
                   !sized(model->texcoords, model->numtexcoords, 2);
    std::uint32_t numvertices = 0, numnormals = 0, numtexcoords = 0;
    model->numtriangles = 0;
    GLMGroup* group = _glmFindGroup(model, "default");
    changed = changed || !group;
    std::set<std::string> missingMaterials; // reported once each
    std::string word;

    struct Resolved {
        std::uint32_t v, t, n;
    };
    const auto addTriangle = [&](const Resolved& a, const Resolved& b, const Resolved& c) {
        if (model->numtriangles >= model->triangles.size() ||
            group->numtriangles >= group->triangles.size()) {
            changed = true;
            return;
        }
        GLMTriangle& t = model->triangles[model->numtriangles];
        const Resolved* corners[3] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k) {
            t.vindices[k] = corners[k]->v;
            t.tindices[k] = corners[k]->t;
            t.nindices[k] = corners[k]->n;
        }
        group->triangles[group->numtriangles++] = model->numtriangles++;
    };

    while (!changed && file.nextLine()) {
        if (!file.nextWord(word)) continue;
        switch (word[0]) {
        case 'v': {
            float* into = nullptr;
            int n = 3, required = 3;
            if (word == "v" && numvertices < model->numvertices) {
                into = &model->vertices[3 * std::size_t(++numvertices)];
            } else if (word == "vn" && numnormals < model->numnormals) {
                into = &model->normals[3 * std::size_t(++numnormals)];
            } else if (word == "vt" && numtexcoords < model->numtexcoords) {
                into = &model->texcoords[2 * std::size_t(++numtexcoords)];
                n = 2;
                required = 1; // "vt u" alone has v = 0
            } else {
                changed = true;
                break;
            }
            const int got = readFloats(file, word, into, n);
            if (got < required) log.report(file, "malformed or missing number taken as 0");
            break;
        }
        case 'g':
            group = _glmFindGroup(model, groupName(file, word, &log));
            changed = !group;
            break;
        case 'u': {
            file.nextWord(word);
            std::uint32_t material = 0;
            if (!findMaterial(model, word, material) && !missingMaterials.count(word) &&
                log.admit(file)) {
                printMissingMaterial(word);
                missingMaterials.insert(word);
            }
            group->material = material;
            break;
        }
        case 'f': {
            Resolved first{}, previous{};
            std::uint64_t valid = 0;
            bool badVertex = false, badOther = false;
            const FaceEnd face = readFace(file, word, [&](const Corner& c) {
                Resolved r{0, 0, 0};
                if (!resolveIndex(c.v, numvertices, model->numvertices, r.v)) {
                    badVertex = true;
                    return;
                }
                if (hasTexture(c.shape) &&
                    !resolveIndex(c.t, numtexcoords, model->numtexcoords, r.t)) {
                    badOther = true;
                    r.t = 0;
                }
                if (hasNormal(c.shape) && !resolveIndex(c.n, numnormals, model->numnormals, r.n)) {
                    badOther = true;
                    r.n = 0;
                }
                // A fan around the first corner: (first, previous, this one).
                if (valid == 0) first = r;
                if (valid >= 2) addTriangle(first, previous, r);
                previous = r;
                ++valid;
            });
            if (face.corners < 3)
                log.report(file, "face with fewer than three corners skipped");
            else if (badVertex && valid < 3)
                log.report(file, "face with vertex indices out of range skipped");
            else if (badVertex)
                log.report(file, "face corners with vertex indices out of range left out");
            else if (badOther)
                log.report(file, "normal or texture indices out of range left out");
            else if (face.stray)
                log.report(file, "face corner of another format, the rest of the line ignored");
            break;
        }
        default:
            break;
        }
    }
    changed = changed || numvertices != model->numvertices || numnormals != model->numnormals ||
              numtexcoords != model->numtexcoords;
    log.finish();
    if (changed) {
        std::cerr << "GLMLib::_glmSecondPass() -> file changed while being read ["
                  << shownFileName(model->pathname) << "]." << std::endl;
        return false;
    }
    // Faces left out leave room at the ends.
    model->triangles.resize(model->numtriangles);
    model->triangles.shrink_to_fit();
    for (GLMGroup* g = model->groups.get(); g; g = g->next.get()) {
        g->triangles.resize(g->numtriangles);
        g->triangles.shrink_to_fit();
    }
    return true;
}

GLMModel* GLMLib::_glmReadOBJ(const std::string& filename) {
    GLMTextReader file;
    if (!file.open(filename)) {
        endProgram("GLMLib::_glmReadOBJ() -> can't open data file [" + filename + "].");
    }
    const auto refuse = [&](const char* text) -> GLMModel* {
        std::cerr << "GLMLib::_glmReadOBJ() -> " << text << " [" << filename << "]." << std::endl;
        return nullptr;
    };
    if (file.isUtf16()) return refuse("UTF-16 text is not supported");

    auto model = std::make_unique<GLMModel>();
    model->pathname = filename;
    try {
        if (!_glmFirstPass(model.get(), file)) return nullptr;
        if (file.failed()) return refuse("can't read data file");
        model->vertices.assign(3 * (std::size_t(model->numvertices) + 1), 0.0f);
        if (model->numnormals > 0)
            model->normals.assign(3 * (std::size_t(model->numnormals) + 1), 0.0f);
        if (model->numtexcoords > 0)
            model->texcoords.assign(2 * (std::size_t(model->numtexcoords) + 1), 0.0f);
        model->triangles.assign(model->numtriangles, GLMTriangle());
        if (!file.rewind()) return refuse("can't read data file");
        if (!_glmSecondPass(model.get(), file)) return nullptr;
    } catch (const std::bad_alloc&) {
        return refuse("not enough memory for the model");
    }
    if (file.failed()) return refuse("can't read data file");
    return model.release();
}
