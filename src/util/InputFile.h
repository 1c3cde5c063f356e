// Opening untrusted input files: regular files only, without blocking, read in pieces or whole.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Which file a name leads to: the same for every path, link or hard link to it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

class InputFile {
public:
    enum class Status { Opened, CannotOpen, NotRegular };

    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a regular file for reading. The file is opened without blocking, so that a FIFO
    // without a writer is refused instead of waiting forever; a directory cannot be opened.
    Status open(const std::string& name);
    void close();
    bool isOpen() const { return fd >= 0; }

    // Up to n bytes; 0 at the end of the file, -1 on a read error.
    long read(char* buffer, std::size_t n);

    const FileIdentity& identity() const { return id; }
    std::uint64_t size() const { return bytes; } // when it was opened

private:
    int fd = -1;
    FileIdentity id;
    std::uint64_t bytes = 0;
};

enum class WholeFile { Done, CannotOpen, NotRegular, TooLarge };

// Reads a regular file of at most maxSize bytes into text.
WholeFile readWholeFile(const std::string& name, std::size_t maxSize, std::string& text,
                        FileIdentity& id);
