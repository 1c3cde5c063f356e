// Reading SDL text into a scene: the tokenizer, the statements, definitions and included
// files, with the state a read needs (input, line counters, matrix stack, current material,
// pending motion blur), the places of tokens and the reports of problems.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "math/MatrixStack.h"
#include "math/Vector3D.h"
#include "objects/GeometricObject.h"
#include "scene/Material.h"
#include "scene/ReadListener.h"
#include "scene/Scene.h"
#include "scene/SdlInput.h"
#include "scene/TokenKind.h"
#include "util/InputFile.h"

class MeshCache;

// What one read has spent so far (ReaderLimits.h), shared by the readers of every file it
// includes.
struct ReadBudget {
    long objects = 0;
    long lights = 0;
    long expansions = 0;
    std::size_t expandedSize = 0;
    long includes = 0;
    std::size_t sceneText = 0;
    // A budget ran out: every file being read stops.
    bool spent = false;
    // Memory ran out: the scene was emptied.
    bool outOfMemory = false;
};

class SceneReader {
public:
    // Reads into scene; the reader must not outlive it.
    explicit SceneReader(Scene& scene);
    SceneReader(const SceneReader&) = delete;
    SceneReader& operator=(const SceneReader&) = delete;

    // Problems and files read are also told to the listener (ReadListener.h), which must
    // outlive the reading; none by default.
    void setListener(ReadListener* l) { listener = l; }

    // Starts the scene from its defaults and reads the file into it. A file that cannot be
    // read leaves the scene empty and not loaded, after a message; so does a read that runs out
    // of memory ("Scene::readFromFile() -> not enough memory to read the scene [name].").
    void readFromFile(const std::string& fileName);
    // Whether the last read ran out of memory.
    bool ranOutOfMemory() const { return budget->outOfMemory; }
    // Empties the scene after the memory ran out while reading it or preparing it, with the
    // message, told to the listener as a problem of kind Stop at the last token read.
    void outOfMemory(const std::string& fileName);
    // The next object of the input, the statements before it carried out; none at the end of
    // the input or where reading must stop.
    std::unique_ptr<GeometricObject> getGeometricObject();

    // Tokens and numbers (SceneReaderTokens.cpp).
    void setInput(std::string text); // a fresh input; line counters back to 1
    std::string readToken();
    // The same token without a copy, valid until the next read.
    std::string_view nextToken();
    static TokenKind classifyToken(std::string_view token);
    static bool isIdentifier(std::string_view token);
    double getDouble(); // ends the program with status 1 on a malformed number

    // MBCLEAR: no pending motion, and the current material does not move.
    void clearMotionBlur();

    // --- Files named by the scene ---

    // The path to open for a file name the scene wrote, read just now (the last token): the
    // name itself when it exists in the working directory (or is absolute), otherwise the
    // name relative to the directory of the file that wrote it (for a token of a
    // definition's body: the file of the DEF), when it exists there; otherwise the name, so
    // that the failure names it. Messages name the file as the scene wrote it, not the path.
    std::string resolve(const std::string& name) const;
    // Tells the listener that the scene names this file (name as written, path to open), and
    // that a file was read whole.
    void fileNamed(const std::string& name, const std::string& path) const;
    void fileRead(const std::string& path) const;

    // --- Places and problems ---

    // A token and where it was read: enough to report a problem about it later.
    struct TokenMark {
        std::string token;
        int origin = -1; // the expansion it came from (SdlInput), -1 for the file
        int line = 0, column = 0;
        const std::string* file = nullptr;
    };
    // The last token read.
    const TokenMark& mark() const { return lastMark; }
    SourcePosition positionOf(const TokenMark& m) const;

    // Prints "Scene::getGeometricObject() -> " + text + " at line #" + tokenLine + "." (the
    // parser's messages) and tells the listener, about the token at (the last one read by
    // default).
    void report(ProblemKind kind, const std::string& brief, const std::string& text);
    void report(ProblemKind kind, const std::string& brief, const std::string& text,
                const TokenMark& at);
    // Only tells the listener, for a message printed otherwise (or none).
    void tell(ProblemKind kind, const std::string& brief, const std::string& message,
              const TokenMark& at, int exitStatus = 0) const;

    Scene& scene;
    SdlInput input;
    int lineCounter = 1;
    int tokenLine = 1;
    // The file being read, for the origins of the objects it makes; none for text given alone.
    std::shared_ptr<const std::string> sourceFile;
    MatrixStack transformStack;
    Material currentMaterial;
    // The motion the next object gets.
    double mbRotateAngle = 0;
    Vector3D mbRotateAxis{0, 1, 0};
    Vector3D mbTranslate{0, 0, 0};
    Vector3D mbScale{1, 1, 1};
    // Mesh geometry read so far by the outermost read and the files it includes.
    std::shared_ptr<MeshCache> meshCache;

    // Reads the file at path (found by the includer's resolve) for the includer's INCLUDE,
    // naming it shownName in messages, with the includer's listener and budget; its nesting
    // continues from the includer's CSG depth csgDepth and its open PUSH statements.
    void readIncludedFile(const std::string& path, const std::string& shownName,
                          const SceneReader& includer, int csgDepth);

    // The budget of the whole read, and the nesting this file's reading starts from.
    ReadBudget* budget = &ownBudget;
    int csgBase = 0;
    int pushBase = 0;
    // Problems of kind Stop told so far by this reader.
    int stopCount() const { return stopsTold; }

private:
    void readFile(const std::string& path, const std::string& shownName);
    [[gnu::noinline]] bool readText(const std::string& path, const std::string& shown,
                                    std::string& text, FileIdentity& id);
    void markEnd(const std::string& token);

    ReadBudget ownBudget; // the outermost read's
    ReadListener* listener = nullptr;
    const SceneReader* includedBy = nullptr; // the reader whose INCLUDE this one carries out
    std::shared_ptr<const std::string> fileName = std::make_shared<const std::string>();
    TokenMark lastMark;
    mutable int stopsTold = 0;
};
