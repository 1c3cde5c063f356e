// Buffered word and line reading of OBJ and MTL files.
#include "glm/GLMTextReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bytes move from the descriptor into one buffer, where pos and end bound those not yet consumed.
// open or rewind loads the first block through startFile; nextLine must then begin a line before
// nextWord can return anything. nextWord reports the line's end by consuming the terminator and
// clearing lineOpen, while nextLine first drops whatever is still open. fill overwrites the buffer
// from its start, so no pointer into it may be kept across a call that can refill.
constexpr std::size_t BUFFER_SIZE = std::size_t(1) << 18;

bool isTerminator(char c) {
    return c == '\n' || c == '\r';
}
// Whitespace, looked up in a table: a word may be gigabytes long.
constexpr auto delimiters = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) t[c] = true;
    return t;
}();
bool isDelimiter(char c) {
    // The cast matters where char is signed: a byte from 0x80 up would otherwise index before the
    // table.
    return delimiters[static_cast<unsigned char>(c)];
}

// The first delimiter in data[from, to), or to; sixteen bytes at a time where the processor
// allows it, since a word (a comment's first) may be gigabytes long.
std::size_t wordEnd(const char* data, std::size_t from, std::size_t to) {
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t'), space = _mm_set1_epi8(' ');
    const __m128i controls = _mm_set1_epi8('\r' - '\t'); // \t \n \v \f \r are consecutive
    while (to - from >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        // Subtracting tab maps the five controls to 0 ... 4, and bytes below tab wrap to large
        // unsigned values. min(x, 4) == x then holds for those five alone: '\r' gives 4 and
        // matches, 'A' (65) gives 56 and does not.
        const __m128i x = _mm_sub_epi8(v, tab);
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, controls), x);
        // The block holds a delimiter somewhere; the byte loop below finds its exact place, and
        // also handles a rest shorter than 16 bytes.
        if (_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, space)))) break;
        from += 16;
    }
#endif
    while (from < to && !isDelimiter(data[from])) ++from;
    return from;
}

} // namespace

GLMTextReader::~GLMTextReader() {
    if (fd >= 0) ::close(fd);
}

bool GLMTextReader::open(const std::string& fileName) {
    if (fd >= 0) ::close(fd);
    // Without O_NONBLOCK, opening a FIFO that has no writer waits for one, for ever in practice.
    fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // Tested on the open descriptor, so the file checked is the file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return false;
    }
    // Small files (most material libraries) need no large buffer.
    buffer.resize(std::size_t(std::clamp<off_t>(st.st_size + 1, 4096, off_t(BUFFER_SIZE))));
    startFile();
    return true;
}

bool GLMTextReader::rewind() {
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
    startFile();
    return true;
}

void GLMTextReader::startFile() {
    pos = end = 0;
    atEnd = false;
    lineOpen = false;
    cut = false;
    line = 0;
    fill();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(buffer[i]); };
    utf16 =
        end >= 2 && ((byte(0) == 0xfe && byte(1) == 0xff) || (byte(0) == 0xff && byte(1) == 0xfe));
    if (end >= 3 && byte(0) == 0xef && byte(1) == 0xbb && byte(2) == 0xbf) pos = 3;
}

bool GLMTextReader::fill() {
    if (atEnd || fd < 0) return false;
    ssize_t n;
    do {
        n = ::read(fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        readError = readError || n < 0;
        atEnd = true;
        // An empty buffer together with atEnd makes each later peekByte return -1 without another
        // read.
        pos = end = 0;
        return false;
    }
    pos = 0;
    end = std::size_t(n);
    return true;
}

void GLMTextReader::endLine() {
    const char c = buffer[pos++];
    // peekByte may refill the buffer here, so a "\r\n" split between two blocks still counts as
    // one terminator.
    if (c == '\r' && peekByte() == '\n') ++pos;
    lineOpen = false;
}

void GLMTextReader::skipRestOfLine() {
    while (lineOpen) {
        if (pos == end && !fill()) {
            lineOpen = false;
            return;
        }
        const char* from = buffer.data() + pos;
        const std::size_t n = end - pos;
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', n));
        // Searching for '\r' only up to the '\n' found makes any hit the earlier terminator, and
        // keeps short lines from scanning the whole buffer.
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', lf ? lf - from : n));
        const char* stop = cr ? cr : lf;
        if (!stop) {
            pos = end;
            continue;
        }
        pos = std::size_t(stop - buffer.data());
        endLine();
    }
}

bool GLMTextReader::nextLine() {
    skipRestOfLine();
    // A terminator at the very end opens no further line: "a\n" is one line, "a\n\nb" is three.
    if (peekByte() < 0) return false;
    lineOpen = true;
    ++line;
    return true;
}

bool GLMTextReader::nextWord(std::string& word) {
    word.clear();
    cut = false;
    while (lineOpen) {
        const int c = peekByte();
        if (c < 0) {
            lineOpen = false;
        } else if (isTerminator(char(c))) {
            endLine();
        } else if (isDelimiter(char(c))) {
            ++pos;
        } else {
            break;
        }
    }
    if (!lineOpen) return false;
    for (;;) {
        // A word that reaches the end of the block continues in the next one. At the end of the
        // file the word so far is returned, and the next call closes the line.
        if (pos == end && !fill()) break;
        const std::size_t start = pos;
        pos = wordEnd(buffer.data(), pos, end);
        std::size_t n = pos - start;
        // word never exceeds MAX_WORD, so this cannot wrap. A word of 70000 characters keeps
        // 65536; pos has already passed the rest.
        const std::size_t room = MAX_WORD - word.size();
        if (n > room) {
            cut = true;
            n = room;
        }
        word.append(buffer.data() + start, n);
        if (pos < end) break;
    }
    return true;
}
