// The numbers of the mesh text formats, read piece by piece from a file that is not trusted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/InputFile.h"

class MeshTextReader {
public:
    enum class Failure { None, EndOfFile, NotAnInteger, NotANumber, OutOfRange, ReadError };

    InputFile::Status open(const std::string& name);
    const InputFile& file() const { return in; }
    void close() { in.close(); }

    // Skips white space; true when nothing else follows (or the file cannot be read on).
    bool atEnd();
    // The next token as an integer (optional sign, digits) or as a decimal number; false with
    // failure() telling why.
    bool readInteger(std::int64_t& value);
    bool readNumber(double& value);

    Failure failure() const { return why; }
    int line() const { return tokenLine; } // of the last token, or where the input ended
    // Bytes not read yet, by the size the file had when it was opened.
    std::uint64_t bytesLeft() const { return consumed < in.size() ? in.size() - consumed : 0; }

private:
    static constexpr std::size_t MAX_TOKEN = 1024;

    bool nextToken();
    bool refill();

    InputFile in;
    std::vector<char> buffer = std::vector<char>(65536);
    std::size_t pos = 0, end = 0;
    bool ended = false;
    std::uint64_t consumed = 0;
    int lineCounter = 1, tokenLine = 1;
    std::string token;
    Failure why = Failure::None;
};
