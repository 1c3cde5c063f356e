// Input files opened without blocking, read in pieces, as a stream over their descriptor, or
// whole.
#include "util/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <locale>
#include <streambuf>

// Reads the descriptor through a buffer of its own; seeking drops the buffer.
class InputFile::Buffer : public std::streambuf {
public:
    // The descriptor is only borrowed: InputFile closes it, after dropping this buffer.
    explicit Buffer(int descriptor) : fd(descriptor) {}

protected:
    // Refills only when the buffer is used up. A read error looks like the end of the file to the
    // stream.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        const std::streamsize n = readSome(data, sizeof data);
        if (n <= 0) return traits_type::eof();
        setg(data, data, data + n);
        return traits_type::to_int_type(*gptr());
    }

    // Large reads (image rows) go straight into the caller's memory.
    std::streamsize xsgetn(char* s, std::streamsize count) override {
        // Buffered bytes must go first, as they precede the descriptor's position. With 100
        // buffered and 1000 asked for, 100 are copied and 900 read directly. A smaller result
        // means the end or an error.
        std::streamsize done = 0;
        const std::streamsize buffered = std::min<std::streamsize>(egptr() - gptr(), count);
        if (buffered > 0) {
            std::memcpy(s, gptr(), std::size_t(buffered));
            gbump(int(buffered));
            done = buffered;
        }
        while (done < count) {
            const std::streamsize n = readSome(s + done, count - done);
            if (n <= 0) break;
            done += n;
        }
        return done;
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        int whence = SEEK_SET;
        if (dir == std::ios_base::cur) {
            // The descriptor is ahead of the reader by what is still buffered.
            off -= egptr() - gptr();
            // With the descriptor at 65536 and 65000 bytes unread, tellg arrives as offset 0 and
            // becomes -65000, so the answer is 536.
            whence = SEEK_CUR;
        } else if (dir == std::ios_base::end) {
            whence = SEEK_END;
        }
        // An empty buffer sends the next read to the descriptor, so no bytes from the old place
        // are served.
        setg(data, data, data);
        const off_t at = ::lseek(fd, off_t(off), whence);
        return at < 0 ? pos_type(off_type(-1)) : pos_type(off_type(at));
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    // Retries when a signal interrupts the call; a short read is passed on as it is.
    std::streamsize readSome(char* to, std::streamsize count) {
        for (;;) {
            const ssize_t n = ::read(fd, to, std::size_t(count));
            if (n >= 0) return n;
            if (errno != EINTR) return -1;
        }
    }

    int fd;
    char data[65536];
};

InputFile::InputFile() = default;

InputFile::InputFile(const std::string& name) {
    open(name);
}

InputFile::Status InputFile::open(const std::string& name) {
    // Reopening ends the previous file, and with it any reference stream() gave out.
    close();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. Reads from the
    // regular files that pass the test below are not affected by it.
    fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return state = Status::CannotOpen;
    struct stat st;
    // Asks about the open descriptor, not the name, so the file tested is the one that will be
    // read.
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        // A directory can be opened read-only, so it has to be sorted out here.
        state = known && !S_ISDIR(st.st_mode) ? Status::NotRegular : Status::CannotOpen;
        ::close(fd);
        fd = -1;
        return state;
    }
    bytes = st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    id = {st.st_dev, st.st_ino};
    return state = Status::Open;
}

void InputFile::close() {
    // The stream goes before the buffer it points to, and both before the descriptor they read.
    in.reset();
    buffer.reset();
    if (fd >= 0) ::close(fd);
    fd = -1;
    state = Status::CannotOpen;
    bytes = 0;
    id = {};
}

InputFile::~InputFile() {
    close();
}

// Gives 0 at the end and -1 on an error or without an open file. It bypasses the stream's buffer,
// so after reading through stream() it would miss the bytes buffered there.
long InputFile::read(char* to, std::size_t n) {
    if (fd < 0) return -1;
    for (;;) {
        const ssize_t got = ::read(fd, to, n);
        if (got >= 0) return long(got);
        if (errno != EINTR) return -1;
    }
}

// Made on the first call; later calls return the same stream until close().
std::istream& InputFile::stream() {
    if (!in) {
        buffer = std::make_unique<Buffer>(fd);
        in = std::make_unique<std::istream>(buffer.get());
        // Numbers are read with a decimal point, whatever the global locale.
        in->imbue(std::locale::classic());
        // Without a file, extraction then fails at once instead of reading from descriptor -1.
        if (!isOpen()) in->setstate(std::ios::failbit);
    }
    return *in;
}

// text and id stay untouched until the file is open and within the limit; a failure after that
// leaves a partial text.
WholeFile readWholeFile(const std::string& name, std::size_t maxSize, std::string& text,
                        FileIdentity& id) {
    InputFile file;
    switch (file.open(name)) {
    case InputFile::Status::Open:
        break;
    case InputFile::Status::CannotOpen:
        return WholeFile::CannotOpen;
    case InputFile::Status::NotRegular:
        return WholeFile::NotRegular;
    }
    // Tested before reserving, so a file that is too large costs no memory.
    if (file.size() > maxSize) return WholeFile::TooLarge;
    id = file.identity();

    text.clear();
    text.reserve(std::size_t(file.size()));
    char buffer[65536];
    // Reads up to the actual end rather than the size seen at opening, which may have changed
    // since.
    for (;;) {
        const long n = file.read(buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) return WholeFile::CannotOpen;
        if (text.size() + std::size_t(n) > maxSize) return WholeFile::TooLarge; // it grew
        text.append(buffer, std::size_t(n));
    }
    return WholeFile::Done;
}
