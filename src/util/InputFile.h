// Opening a file a reader was told to read: never blocking, regular files only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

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

    explicit InputFile(const std::string& name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    Status status() const { return state; }
    bool isOpen() const { return state == Status::Open; }

    // Of an open file: its size when it was opened, its identity (device and inode, the same
    // through any link) and the descriptor, for readers that read it in large pieces.
    std::uint64_t size() const { return bytes; }
    dev_t device() const { return dev; }
    ino_t inode() const { return ino; }
    int descriptor() const { return fd; }

    // The file as a stream from its start, seekable, with the classic locale so that no user
    // setting changes what the numbers in a file mean. Use either the stream or descriptor().
    std::istream& stream();

private:
    class Buffer;
    Status state = Status::CannotOpen;
    int fd = -1;
    std::uint64_t bytes = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    std::unique_ptr<Buffer> buffer;
    std::unique_ptr<std::istream> in;
};
