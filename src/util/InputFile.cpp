// Opening untrusted input files without blocking, and reading them.
#include "util/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

InputFile::Status InputFile::open(const std::string& name) {
    close();
    const int f = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) return Status::CannotOpen;
    struct stat st;
    if (::fstat(f, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(f);
        return Status::CannotOpen;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(f);
        return Status::NotRegular;
    }
    fd = f;
    id = {st.st_dev, st.st_ino};
    bytes = st.st_size < 0 ? 0 : std::uint64_t(st.st_size);
    return Status::Opened;
}

void InputFile::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

long InputFile::read(char* buffer, std::size_t n) {
    if (fd < 0) return -1;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, n);
        if (got >= 0) return long(got);
        if (errno != EINTR) return -1;
    }
}

WholeFile readWholeFile(const std::string& name, std::size_t maxSize, std::string& text,
                        FileIdentity& id) {
    InputFile file;
    switch (file.open(name)) {
    case InputFile::Status::Opened:
        break;
    case InputFile::Status::CannotOpen:
        return WholeFile::CannotOpen;
    case InputFile::Status::NotRegular:
        return WholeFile::NotRegular;
    }
    if (file.size() > maxSize) return WholeFile::TooLarge;
    id = file.identity();

    text.clear();
    text.reserve(std::size_t(file.size()));
    char buffer[65536];
    for (;;) {
        const long n = file.read(buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) return WholeFile::CannotOpen;
        if (text.size() + std::size_t(n) > maxSize) return WholeFile::TooLarge; // it grew
        text.append(buffer, std::size_t(n));
    }
    return WholeFile::Done;
}
