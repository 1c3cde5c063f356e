// What the batch renderer says on standard error about reading the scene: one line per
// problem in the form compilers use, with notes for the tokens of definition bodies, and the
// counts that --strict and the summary line need.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "scene/ReadListener.h"

class ReadReport : public ReadListener {
public:
    explicit ReadReport(std::ostream& err) : err(err) {}

    // "scenes/parts/lamp.sdl:2:5: bad number "1.5x"", then for each USE it came through
    // "scenes/a.sdl:9:1: note: in DEF lamp used here".
    void problem(const ReadProblem& p) override;
    // Kept for the fingerprint of a tile: the name as written and the path tried.
    void fileNamed(const std::string& nameAsWritten, const std::string& path) override {
        files.emplace_back(nameAsWritten, path);
    }
    const std::vector<std::pair<std::string, std::string>>& namedFiles() const { return files; }

    // Problems that stopped a file's reading or dropped a statement, and lowered values.
    int problems() const { return problemCount; }
    int warnings() const { return warningCount; }
    // "2 problems and 1 warning while reading: unknown keyword at a.sdl:3:1; ..." (empty when
    // there was nothing).
    std::string summary() const;

    // The place of a problem that ends the program: "scenes/a.sdl line 3".
    bool endedFatally() const { return fatal; }
    const std::string& fatalPlace() const { return fatalAt; }

    // "file:line:col", or the file alone for the file as a whole.
    static std::string placeOf(const SourcePosition& p);

private:
    std::ostream& err;
    int problemCount = 0, warningCount = 0;
    std::vector<std::string> items; // "brief at place", in order
    bool fatal = false;
    std::string fatalAt;
    std::vector<std::pair<std::string, std::string>> files;
};
