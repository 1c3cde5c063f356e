// Word-by-word, line-by-line reading of OBJ and MTL text in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a regular file through a fixed buffer, so a line of any length (a comment of gigabytes)
// costs no memory. Lines end with "\n", "\r\n" or a lone "\r"; blanks are the other whitespace
// characters. A word longer than MAX_WORD characters is consumed whole but only its first
// MAX_WORD characters are kept (wordCut() tells), so no word costs more than that either.
// A UTF-8 byte order mark at the start is skipped.
class GLMTextReader {
public:
    static constexpr std::size_t MAX_WORD = 65536;

    GLMTextReader() = default;
    ~GLMTextReader();
    GLMTextReader(const GLMTextReader&) = delete;
    GLMTextReader& operator=(const GLMTextReader&) = delete;

    // Opens a regular file (not a directory, device or pipe: the reading takes two passes and
    // must come to an end), without waiting for a FIFO's writer.
    bool open(const std::string& fileName);
    // Starts again at the first line; false when the file cannot be positioned.
    bool rewind();

    // Begins the next line, dropping what is left of the current one; false at the end.
    bool nextLine();
    // The next word of the current line into word; false (word empty) at the line's end.
    bool nextWord(std::string& word);
    // True when the last word of nextWord was longer than MAX_WORD and was cut.
    bool wordCut() const { return cut; }

    // The number of the current line, from 1.
    std::uint64_t lineNumber() const { return line; }
    // The file starts with a UTF-16 byte order mark (text this reader does not decode).
    bool isUtf16() const { return utf16; }
    // A read error happened (the rest of the file then reads as its end).
    bool failed() const { return readError; }

private:
    int peekByte() {
        if (pos == end && !fill()) return -1;
        return static_cast<unsigned char>(buffer[pos]);
    }
    bool fill();
    void startFile();
    void endLine(); // consumes the terminator at pos (the caller saw "\n" or "\r")
    void skipRestOfLine();

    int fd = -1;
    std::vector<char> buffer;
    std::size_t pos = 0, end = 0;
    bool atEnd = false;
    bool readError = false;
    bool lineOpen = false; // a line has begun and its terminator has not been consumed
    bool cut = false;
    bool utf16 = false;
    std::uint64_t line = 0;
};
