// Opening a file a reader was told to read: never blocking, regular files only; read in pieces,
// as a stream, or whole.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

// Which file a name leads to: the same for every path, link or hard link to it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Every reader of untrusted input (scenes, images, camera paths, polylines, meshes) opens its
// file through this, so that a name given by a file cannot hold the program up: the open does
// not wait (a FIFO would block it until a writer appears, for ever in practice), and only
// regular files are accepted (a FIFO or a device would block the first read, or never end).
// The file stays open while the object lives.
class InputFile {
public:
    // CannotOpen: missing, unreadable, or a directory (which holds no bytes to read).
    // NotRegular: opened, but a FIFO, a device or a socket; it has been closed again.
    enum class Status { Open, CannotOpen, NotRegular };

    InputFile();
    explicit InputFile(const std::string& name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens name (closing what was open); the status also stays readable by status().
    Status open(const std::string& name);
    void close();
    Status status() const { return state; }
    bool isOpen() const { return state == Status::Open; }

    // Of an open file: its size when it was opened, its identity and the descriptor.
    std::uint64_t size() const { return bytes; }
    const FileIdentity& identity() const { return id; }
    int descriptor() const { return fd; }

    // Up to n bytes from the descriptor; 0 at the end of the file, -1 on a read error.
    long read(char* buffer, std::size_t n);

    // The file as a stream from its start, seekable, with the classic locale so that no user
    // setting changes what the numbers in a file mean. Use either the stream or read().
    std::istream& stream();

private:
    class Buffer;
    Status state = Status::CannotOpen;
    int fd = -1;
    std::uint64_t bytes = 0;
    FileIdentity id;
    std::unique_ptr<Buffer> buffer;
    std::unique_ptr<std::istream> in;
};

enum class WholeFile { Done, CannotOpen, NotRegular, TooLarge };

// Reads a regular file of at most maxSize bytes into text.
WholeFile readWholeFile(const std::string& name, std::size_t maxSize, std::string& text,
                        FileIdentity& id);
