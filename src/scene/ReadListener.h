// What the scene reader tells a listener while it reads: every problem with its kind, message,
// token and place (inside INCLUDEd files and definition bodies too), and every file it reads.
//
// The reader prints its messages on standard output whether or not a listener is set; the
// listener learns the same events with their places, for compiler-style context lines, counts
// of problems and checking tools. A listener is attached with SceneReader::setListener (or
// Scene::readFromFile's second argument) and is handed on to the readers of INCLUDEd files.
// Its calls come from the reading thread, in the order of the messages; a problem of kind
// Fatal is the last call before the program ends (through exitProgram, whose hook runs after
// it).
#pragma once

#include <string>
#include <vector>

// Where a token was written. file is the path the reader opened: the name given to
// readFromFile for the outermost file, for an INCLUDEd file the name the scene wrote as it was
// found (see SceneReader::resolve), so "parts/lamp.sdl" named in "scenes/a.sdl" and found
// beside it is "scenes/parts/lamp.sdl". Text read with SceneReader::setInput has file "".
struct SourcePosition {
    std::string file;
    int line = 0;   // from 1; 0 means the file as a whole (it could not be read)
    int column = 0; // from 1, in bytes (a tab is one column); 0 with line 0
};

// One expansion of a definition that a token came through: the definition's name as the DEF
// wrote it, and where the USE keyword stood.
struct Expansion {
    std::string definition;
    SourcePosition usedAt;
};

enum class ProblemKind {
    Fatal,   // the program ends: a malformed number (status 1), a missing file name after
             // INCLUDE or IMAGETEXTURE, an image that cannot be loaded (status 0), an OBJ file
             // of a MESH statement that its library refuses so (status 1)
    Stop,    // the reading of the file named by where ends here; what was made stays. In an
             // INCLUDEd file, the including file goes on, except after a budget of the whole
             // read ran out (objects, lights, expansions, INCLUDE statements, scene text): then
             // every file stops. For the outermost file that cannot be opened: nothing was read
             // (line 0); when memory ran out: nothing stays
    Error,   // the statement is skipped or changed (a circular or too deep INCLUDE, an
             // INCLUDEd file that cannot be read, a shutter time that is not positive, a POP
             // without PUSH, a mesh file of unknown type or that cannot be read); reading goes on
    Warning, // a value was lowered to a documented limit (recursion depth, motion-blur
             // samples); reading goes on
};

struct ReadProblem {
    ProblemKind kind = ProblemKind::Error;
    // The line the reader printed on standard output for it, without the line end (tokens
    // and names in it already escaped and cut); empty for the one problem that prints
    // nothing: a UNION, INTERSECTION or DIFFERENCE whose operands the file ends before.
    std::string message;
    // A few words for a context line, without the token: "bad number", "unknown keyword".
    std::string brief;
    // The token the problem is about, raw as read: show it through shownToken
    // (util/ShownText.h). Empty where there is none; " " is the end of the input.
    std::string token;
    // Where the token was written; for a token of a definition's body, inside the body (in
    // the file of the DEF), and expansions says through which USE statements it came.
    SourcePosition where;
    std::vector<Expansion> expansions; // innermost first
    int exitStatus = 0;                // for Fatal: the status the viewer ends with
    // For Stop: a budget of the whole read ran out (or the memory), so every file being read
    // stops, not only the one named by where.
    bool stopsEveryFile = false;
};

class ReadListener {
public:
    virtual ~ReadListener() = default;
    virtual void problem(const ReadProblem& problem) = 0;
    // Every file the reading tries to open (scene files, images; the mesh factories call it
    // through SceneReader::fileNamed): the name as written, and the path tried.
    virtual void fileNamed(const std::string& /*nameAsWritten*/, const std::string& /*path*/) {}
    // Every file read whole (the scene files, images and mesh files that could be read), by
    // the path opened; once for each time it is read.
    virtual void fileRead(const std::string& /*path*/) {}
};

// "file:line:col", or the file alone for the file as a whole, the file shown as messages show
// names (util/ShownText.h).
std::string placeText(const SourcePosition& where);
