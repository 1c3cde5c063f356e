// Reading SDL text into a scene: the tokenizer, the statements, definitions and included
// files, with the state a read needs (input, line counters, matrix stack, current material,
// pending motion blur), the places of tokens and the reports of problems.
#pragma once

#include <memory>
#include <string>

#include "math/MatrixStack.h"
#include "math/Vector3D.h"
#include "objects/GeometricObject.h"
#include "scene/Material.h"
#include "scene/ReadListener.h"
#include "scene/Scene.h"
#include "scene/SdlInput.h"
#include "scene/TokenKind.h"

class MeshCache;

class SceneReader {
public:
    // Reads into scene; the reader must not outlive it.
    explicit SceneReader(Scene& scene);

    // Problems and files read are also told to the listener (ReadListener.h), which must
    // outlive the reading; none by default.
    void setListener(ReadListener* l) { listener = l; }

    // Starts the scene from its defaults and reads the file into it. A file that cannot be
    // read leaves the scene empty and not loaded, after a message.
    void readFromFile(const std::string& fileName);
    // The next object of the input, the statements before it carried out; none at the end of
    // the input or where reading must stop.
    std::unique_ptr<GeometricObject> getGeometricObject();

    // Tokens and numbers (SceneReaderTokens.cpp).
    void setInput(std::string text); // a fresh input; line counters back to 1
    std::string readToken();
    static TokenKind classifyToken(const std::string& token);
    static bool isIdentifier(const std::string& token);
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
    // Tells the listener that the scene names this file (name as written, path to open).
    void fileNamed(const std::string& name, const std::string& path) const;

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
    // naming it shownName in messages, with the includer's listener.
    void readIncludedFile(const std::string& path, const std::string& shownName,
                          const SceneReader& includer);
    // Problems of kind Stop told so far by this reader.
    int stopCount() const { return stopsTold; }

private:
    void readFile(const std::string& path, const std::string& shownName);
    void markEnd(const std::string& token);

    ReadListener* listener = nullptr;
    const SceneReader* includedBy = nullptr; // the reader whose INCLUDE this one carries out
    std::shared_ptr<const std::string> fileName = std::make_shared<const std::string>();
    TokenMark lastMark;
    mutable int stopsTold = 0;
};
