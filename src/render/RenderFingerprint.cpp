// The fingerprint of a render, for telling its tiles from those of others.
#include "render/RenderFingerprint.h"

#include <charconv>
#include <fstream>

#include "trace/Camera.h"
#include "trace/TraceOptions.h"

namespace {

// FNV-1a: cheap, and enough to tell renders apart by accident (not by design).
struct Fnv1a {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void add(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            // Without the cast, a byte from 128 up could be sign-extended and flip the upper bits
            // of h too, making the hash depend on whether char is signed.
            h ^= static_cast<unsigned char>(data[i]);
            h *= 0x100000001b3ULL;
        }
    }
    // data() is null-terminated, so reading one byte past size() stays within the string.
    void add(const std::string& s) { add(s.data(), s.size() + 1); } // with its terminator
};

std::string hex(std::uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    // Fills the digits from the last one backwards, four bits at a time; leading zeros stay, so
    // the text is always 16 long.
    for (int i = 15; i >= 0; --i, v >>= 4) s[std::size_t(i)] = digits[v & 15];
    return s;
}

std::string number(double value) {
    char text[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale, so unequal values get unequal texts. It writes no terminator; r.ptr
    // marks the end.
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

std::string numbers(std::initializer_list<double> values) {
    std::string s;
    for (double v : values) {
        s += ' ';
        s += number(v);
    }
    return s;
}

} // namespace

std::vector<std::string> renderFingerprint(const NamedFiles& files, const TraceOptions& o,
                                           std::uint32_t seed, const Camera& c) {
    Fnv1a scene;
    // Contents only: the same scene named from another directory is the same render.
    for (const auto& file : files) {
        std::ifstream in(file.second, std::ios::binary);
        if (!in) {
            scene.add("(none)");
            continue;
        }
        char buffer[65536];
        // The last read usually comes up short and fails, yet gcount still tells how many bytes
        // arrived. Without the second test a file's tail would be missing from the hash.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            scene.add(buffer, std::size_t(in.gcount()));
        // Separates the files, so that moving bytes from the start of one to the end of the one
        // before changes the hash.
        scene.add("(end)");
    }
    std::vector<std::string> lines;
    lines.push_back("scene " + hex(scene.h));
    lines.push_back("trace aa " + std::to_string(o.antiAliasingMode) + " jitter " +
                    (o.jitterSamples ? "1" : "0") + " fraction" + numbers({o.jitterFraction}) +
                    " shadows " + std::to_string(o.shadowMode) + " light" + numbers({o.lightSize}) +
                    " bundle " + std::to_string(o.bundleSize));
    lines.push_back("seed " + std::to_string(seed));
    lines.push_back("camera eye" + numbers({c.eye.x, c.eye.y, c.eye.z}) + " u" +
                    numbers({c.u.x, c.u.y, c.u.z}) + " v" + numbers({c.v.x, c.v.y, c.v.z}) + " n" +
                    numbers({c.n.x, c.n.y, c.n.z}) + " near" + numbers({c.nearDist}) + " window" +
                    numbers({c.shapeWindow.left, c.shapeWindow.top, c.shapeWindow.right,
                             c.shapeWindow.bottom}));
    return lines;
}

// Compares line by line and returns the first word of the first line that differs: "seed 1"
// against "seed 2" gives "seed". A line that only the longer list has counts as a difference;
// equal lists give an empty string.
std::string fingerprintDifference(const std::vector<std::string>& a,
                                  const std::vector<std::string>& b) {
    auto key = [](const std::string& line) { return line.substr(0, line.find(' ')); };
    for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
        if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
        return key(i < a.size() ? a[i] : b[i]);
    }
    return "";
}
