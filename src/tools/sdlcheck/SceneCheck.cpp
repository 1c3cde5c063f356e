// sdlcheck's check of scene files: every problem the reader meets, in the form compilers use.
#include <iostream>
#include <ostream>
#include <set>
#include <streambuf>

#include "scene/ReadListener.h"
#include "scene/Scene.h"
#include "scene/SceneReader.h"
#include "tools/sdlcheck/FileChecks.h"
#include "util/ProgramExit.h"
#include "util/ShownText.h"

namespace {

// Where the reader's own lines go unless they are asked for.
class Discard : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class StandardOutputTo {
public:
    explicit StandardOutputTo(std::streambuf* b) : previous(std::cout.rdbuf(b)) {}
    ~StandardOutputTo() { std::cout.rdbuf(previous); }
    StandardOutputTo(const StandardOutputTo&) = delete;
    StandardOutputTo& operator=(const StandardOutputTo&) = delete;

private:
    std::streambuf* previous;
};

// "a.sdl:3:1: error: Scene::getGeometricObject() -> unknown keyword [ball] at line #3." and
// its notes: the USE statements the token came through ("a.sdl:1:9: note: in DEF lamp used at
// a.sdl:4:1"), and what the reader does next.
class Diagnostics : public ReadListener {
public:
    explicit Diagnostics(std::ostream& out) : out(out) {}

    void problem(const ReadProblem& p) override {
        const std::string place = placeText(p.where);
        const bool warning = p.kind == ProblemKind::Warning;
        // The one problem the reader prints nothing for says it in its brief.
        out << place << (warning ? ": warning: " : ": error: ")
            << (p.message.empty() ? p.brief : p.message) << '\n';
        // Innermost first: each note says which definition the place before it lies in and
        // where that definition was used, so the chain leads out to the file's own text.
        std::string inside = place;
        for (const Expansion& e : p.expansions) {
            const std::string usedAt = placeText(e.usedAt);
            out << inside << ": note: in DEF " << shownToken(e.definition) << " used at " << usedAt
                << '\n';
            inside = usedAt;
        }
        switch (p.kind) {
        case ProblemKind::Fatal:
            out << place << ": note: the program ends here (status " << p.exitStatus
                << "); nothing after it is read\n";
            ++problems;
            break;
        case ProblemKind::Stop:
            if (p.stopsEveryFile)
                out << place << ": note: the reading of every file stops here\n";
            else if (p.where.line > 0)
                out << place << ": note: the reading of " << shownFileName(p.where.file)
                    << " stops here\n";
            ++problems;
            break;
        case ProblemKind::Error:
            ++problems;
            break;
        case ProblemKind::Warning:
            ++warnings;
            break;
        }
        out.flush();
    }
    void fileRead(const std::string& path) override { files.insert(path); }

    std::ostream& out;
    int problems = 0, warnings = 0;
    std::set<std::string> files;
};

} // namespace

bool checkSceneFile(const std::string& file, const CheckOptions& options, std::ostream& out) {
    // The diagnostics go where out went, also while standard output (which out may be) does
    // not show the reader's own lines.
    std::ostream diagnostics(out.rdbuf());
    Diagnostics heard(diagnostics);
    Discard nowhere;
    Scene scene;
    {
        const StandardOutputTo quiet(options.verbose ? std::cout.rdbuf() : &nowhere);
        try {
            const FatalExitsThrow fatalErrorsReturn;
            SceneReader reader(scene);
            reader.setListener(&heard);
            reader.readFromFile(file);
        } catch (const ProgramExitRequest&) {
            // Told to the listener before the exit: what was read until there is counted.
        }
    }
    const int problems = heard.problems + (options.strict ? heard.warnings : 0);
    diagnostics << shownFileName(file) << ": " << counted(scene.objects.size(), "object", "objects")
                << ", " << counted(scene.lights.size(), "light", "lights") << ", "
                << counted(std::size_t(scene.definitions.size()), "definition", "definitions")
                << ", " << counted(heard.files.size(), "file", "files") << " read; "
                << counted(std::size_t(heard.problems), "problem", "problems") << ", "
                << counted(std::size_t(heard.warnings), "warning", "warnings")
                << (options.strict && heard.warnings > 0 ? " (counted as problems: --strict)" : "")
                << "." << std::endl;
    return problems == 0;
}
