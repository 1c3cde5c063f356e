// Reading a scene file while watching what the reading prints.
#include "scene/SceneReload.h"

#include <iostream>
#include <regex>
#include <streambuf>

#include "scene/Scene.h"
#include "util/ProgramExit.h"

namespace {

// Passes everything on to the stream's own buffer and counts the lines that are not the
// loading lines every read prints. Messages name their problem in many places (the reader,
// images, included files); their lines are the one thing they share.
class MessageCounter : public std::streambuf {
public:
    explicit MessageCounter(std::ostream& s) : stream(s), target(s.rdbuf()) { s.rdbuf(this); }
    ~MessageCounter() override {
        if (!line.empty()) judge();
        stream.rdbuf(target);
    }
    MessageCounter(const MessageCounter&) = delete;
    MessageCounter& operator=(const MessageCounter&) = delete;

    int problems() const { return count; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        take(traits_type::to_char_type(c));
        return target->sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) take(s[i]);
        return target->sputn(s, n);
    }
    int sync() override { return target->pubsync(); }

private:
    void take(char c) {
        if (c != '\n') {
            line += c;
            return;
        }
        judge();
        line.clear();
    }
    void judge() {
        // A scene file, its objects, an image read to its end, a mesh read and triangulated.
        static const std::regex loading(
            "Loading SDL-file \\[.*\\]\\.\\.\\.|"
            "  -> [0-9]+ geometric objects loaded for \\[.*\\]\\.|"
            "Loading \\[.*\\] [-=]* done\\.|"
            "Reading mesh from \\[.*\\]\\.\\.\\.|"
            "  -> #vertices\\([0-9]+\\), #normals\\([0-9]+\\), #faces\\([0-9]+\\)|"
            "Triangulating mesh, done \\([0-9]+ triangles generated\\)\\.");
        if (!std::regex_match(line, loading)) ++count;
    }

    std::ostream& stream;
    std::streambuf* target;
    std::string line;
    int count = 0;
};

} // namespace

bool readSceneCleanly(Scene& scene, const std::string& fileName) {
    MessageCounter messages(std::cout);
    try {
        const FatalExitsThrow fatalErrorsReturn;
        scene.readFromFile(fileName);
    } catch (const ProgramExitRequest&) {
        return false;
    }
    return scene.isLoaded() && messages.problems() == 0;
}
