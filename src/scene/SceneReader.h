// Reading SDL text into a scene: the tokenizer, the statements, definitions and included
// files, with the state a read needs (input, line counters, matrix stack, current material,
// pending motion blur).
#pragma once

#include <memory>
#include <string>

#include "math/MatrixStack.h"
#include "math/Vector3D.h"
#include "objects/GeometricObject.h"
#include "scene/Material.h"
#include "scene/Scene.h"
#include "scene/SdlInput.h"
#include "scene/TokenKind.h"

class SceneReader {
public:
    // Reads into scene; the reader must not outlive it.
    explicit SceneReader(Scene& scene);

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
};
