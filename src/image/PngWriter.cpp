// PNG output: rows filtered and deflated in bands by a small pool of threads, the chunks written
// in order with zlib's checksums.
#include "image/PngWriter.h"

#include <zlib.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "util/OutputFile.h"
#include "util/ShownText.h"

namespace {

using Clock = PngRowWriter::Clock;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t BAND_BYTES = 256 * 1024;
// Deflate's window: all of the previous band that a match can reach.
constexpr std::size_t DICTIONARY_BYTES = 32 * 1024;
// A chunk's length must stay below 2^31.
constexpr std::size_t CHUNK_BYTES = std::size_t(1) << 30;
// zlib takes its input in pieces of at most 4 GB.
constexpr std::size_t DEFLATE_PIECE = std::size_t(1) << 30;

// Processor time, not the clock's: the threads share the cores with the trace.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::size_t filteredRowBytes(int width) {
    return 1 + 3 * std::size_t(width);
}

void putBigEndian(unsigned char* p, std::uint32_t v) {
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

bool putChunk(std::FILE* file, const char* type, const unsigned char* data, std::size_t size) {
    unsigned char head[8];
    putBigEndian(head, std::uint32_t(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) crc = crc32_z(crc, data, size);
    unsigned char tail[4];
    putBigEndian(tail, std::uint32_t(crc));
    return std::fwrite(head, 1, 8, file) == 8 &&
           (size == 0 || std::fwrite(data, 1, size, file) == size) &&
           std::fwrite(tail, 1, 4, file) == 4;
}

bool putHeader(std::FILE* file, int width, int height) {
    static const unsigned char signature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
    unsigned char ihdr[13] = {};
    putBigEndian(ihdr, std::uint32_t(width));
    putBigEndian(ihdr + 4, std::uint32_t(height));
    ihdr[8] = 8; // bits per sample
    ihdr[9] = 2; // RGB; compression, filter method and interlacing stay 0
    return std::fwrite(signature, 1, 8, file) == 8 && putChunk(file, "IHDR", ihdr, 13);
}

// The zlib stream's first two bytes: deflate with a 32 KB window, the level's hint, no preset
// dictionary (the bands' dictionaries are the stream's own earlier bytes).
std::array<unsigned char, 2> zlibHeader(int level) {
    const unsigned cmf = 0x78;
    const unsigned hint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned flg = hint << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    return {(unsigned char)cmf, (unsigned char)flg};
}

// libpng's measure of a filtered row: the bytes read as signed, summed in magnitude.
unsigned long rowCost(const unsigned char* f, std::size_t n) {
    unsigned long sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += f[i] < 128 ? f[i] : 256 - f[i];
    return sum;
}

unsigned char paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (unsigned char)(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The four filters that look at a neighbour, each into its own row of out (n bytes each).
void filterAll(const unsigned char* row, const unsigned char* above, std::size_t n,
               unsigned char* out) {
    unsigned char *sub = out, *up = out + n, *avg = out + 2 * n, *pae = out + 3 * n;
    for (std::size_t i = 0; i < n && i < 3; ++i) {
        sub[i] = row[i];
        up[i] = (unsigned char)(row[i] - above[i]);
        avg[i] = (unsigned char)(row[i] - above[i] / 2);
        pae[i] = (unsigned char)(row[i] - above[i]);
    }
    for (std::size_t i = 3; i < n; ++i) {
        sub[i] = (unsigned char)(row[i] - row[i - 3]);
        up[i] = (unsigned char)(row[i] - above[i]);
        avg[i] = (unsigned char)(row[i] - (row[i - 3] + above[i]) / 2);
        pae[i] = (unsigned char)(row[i] - paeth(row[i - 3], above[i], above[i - 3]));
    }
}

// One row as the file holds it: the filter's type, then the filtered bytes. Level 0 stores the
// rows as they are; levels 1 to 3 take Sub for every row, which does best on rendered pictures
// for the least time; the thorough levels choose per row the filter of the least cost, the
// first of equals, as libpng does. above is the row above (zeros for the first row).
void filterRow(int level, const unsigned char* row, const unsigned char* above, std::size_t n,
               unsigned char* out, Bytes& scratch) {
    if (level <= 0) {
        out[0] = 0;
        std::memcpy(out + 1, row, n);
        return;
    }
    if (level <= 3) {
        out[0] = 1;
        for (std::size_t i = 0; i < n && i < 3; ++i) out[1 + i] = row[i];
        for (std::size_t i = 3; i < n; ++i) out[1 + i] = (unsigned char)(row[i] - row[i - 3]);
        return;
    }
    scratch.resize(4 * n);
    filterAll(row, above, n, scratch.data());
    int best = 0;
    unsigned long bestCost = rowCost(row, n);
    for (int f = 1; f <= 4; ++f) {
        const unsigned long cost = rowCost(scratch.data() + (f - 1) * n, n);
        if (cost < bestCost) {
            best = f;
            bestCost = cost;
        }
    }
    out[0] = (unsigned char)best;
    std::memcpy(out + 1, best == 0 ? row : scratch.data() + (best - 1) * n, n);
}

// Bytes whose fresh part is left uninitialised: a page is touched only when written.
struct Buffer {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0, capacity = 0;

    unsigned char* data() const { return bytes.get(); }
    // Room for n bytes, the first size kept.
    void reserve(std::size_t n) {
        if (n <= capacity) return;
        std::unique_ptr<unsigned char[]> more(new unsigned char[n]);
        if (size > 0) std::memcpy(more.get(), bytes.get(), size);
        bytes = std::move(more);
        capacity = n;
    }
};

// A band of rows on its way from the caller through a compressing thread into the file.
struct Band {
    int index = 0, rows = 0;
    bool last = false;
    Buffer raw;  // its rows as RGB, the top one first; recycled once in the file
    Bytes above; // the raw row above its first (empty for the picture's top row)
    // Its last rows filtered, at least a dictionary's worth if it has them: filtered first, as
    // the next band's dictionary, which holds on to this one until it took them.
    Bytes tail;
    std::shared_ptr<Band> previous;
    Buffer out; // the deflated bytes; for the first band after the zlib header
    uLong adler = 1;
    std::size_t length = 0; // of the filtered bytes
    bool tailReady = false, done = false, good = true;
    bool tailGood = false; // as good was when the tail was ready: the next band's to read
};

// One thread's filtering and deflating, with its zlib stream and buffers kept from band to band.
// The rows are filtered a piece at a time as deflate takes them, so that a thread holds no band
// of filtered rows.
class BandEncoder {
public:
    BandEncoder(int level, int width)
        : level(level), n(3 * std::size_t(width)), stride(n + 1), zeros(n, 0) {
        // Filtered rows deflate better when short matches give way to literals.
        const int strategy = level > 0 ? Z_FILTERED : Z_DEFAULT_STRATEGY;
        ready = deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) == Z_OK;
    }
    ~BandEncoder() {
        if (ready) deflateEnd(&z);
    }
    BandEncoder(const BandEncoder&) = delete;
    BandEncoder& operator=(const BandEncoder&) = delete;

    // The rows of band.tail.
    int tailRows(const Band& band) const {
        return int(std::min<std::size_t>(std::size_t(band.rows),
                                         (DICTIONARY_BYTES + stride - 1) / stride));
    }

    void filterTail(Band& band) {
        const int k = tailRows(band);
        band.tail.resize(std::size_t(k) * stride);
        filterRows(band, band.rows - k, band.rows, band.tail.data());
    }

    // Raw deflate of the band, primed with the end of the band above, ended on a byte
    // boundary (the last band: the stream's end), so that the bands' bytes in order make one
    // stream.
    bool compress(Band& band, const Bytes* above) {
        if (!ready || deflateReset(&z) != Z_OK) return false;
        if (above && !above->empty()) {
            const std::size_t size = std::min(DICTIONARY_BYTES, above->size());
            if (deflateSetDictionary(&z, above->data() + (above->size() - size), uInt(size)) !=
                Z_OK)
                return false;
        }
        Buffer& out = band.out;
        out.size = 0;
        const std::size_t total = std::size_t(band.rows) * stride;
        out.reserve(deflateBound(&z, uLong(std::min(total, DEFLATE_PIECE))) + 64);
        if (band.index == 0) {
            const auto header = zlibHeader(level);
            std::memcpy(out.data(), header.data(), 2);
            out.size = 2;
        }
        band.adler = 1;
        band.length = total;
        const int k = tailRows(band);
        const int pieceRows = int(std::max<std::size_t>(1, PIECE_BYTES / stride));
        piece.resize(std::size_t(std::min(pieceRows, band.rows - k)) * stride);
        for (int r = 0; r < band.rows - k; r += pieceRows) {
            const int to = std::min(r + pieceRows, band.rows - k);
            filterRows(band, r, to, piece.data());
            if (!feed(band, piece.data(), std::size_t(to - r) * stride, Z_NO_FLUSH)) return false;
        }
        return feed(band, band.tail.data(), band.tail.size(), band.last ? Z_FINISH : Z_SYNC_FLUSH);
    }

private:
    static constexpr std::size_t PIECE_BYTES = 64 * 1024;
    int level;
    std::size_t n, stride;
    bool ready = false;
    z_stream z{};
    Bytes zeros, piece, scratch;

    void filterRows(const Band& band, int from, int to, unsigned char* out) {
        for (int r = from; r < to; ++r) {
            const unsigned char* row = band.raw.data() + std::size_t(r) * n;
            const unsigned char* above = r > 0                ? row - n
                                         : band.above.empty() ? zeros.data()
                                                              : band.above.data();
            filterRow(level, row, above, n, out + std::size_t(r - from) * stride, scratch);
        }
    }

    bool feed(Band& band, const unsigned char* in, std::size_t size, int flush) {
        band.adler = adler32_z(band.adler, in, size);
        Buffer& out = band.out;
        std::size_t taken = 0;
        z.avail_in = 0;
        for (;;) {
            if (z.avail_in == 0 && taken < size) {
                const std::size_t part = std::min(size - taken, DEFLATE_PIECE);
                z.next_in = const_cast<unsigned char*>(in + taken);
                z.avail_in = uInt(part);
                taken += part;
            }
            if (out.size == out.capacity) out.reserve(2 * out.capacity);
            z.next_out = out.data() + out.size;
            z.avail_out = uInt(std::min(out.capacity - out.size, DEFLATE_PIECE));
            const bool allIn = taken == size;
            const int result = deflate(&z, allIn ? flush : Z_NO_FLUSH);
            out.size = std::size_t(z.next_out - out.data());
            if (result == Z_STREAM_ERROR) return false;
            if (allIn && z.avail_in == 0 &&
                (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_out != 0))
                return true;
        }
    }
};

} // namespace

int pngBandRows(int width) {
    return int(std::max<std::size_t>(1, BAND_BYTES / filteredRowBytes(std::max(width, 1))));
}

int pngBandRowsFrom(int width, int height, int first) {
    const int full = pngBandRows(width);
    const long long left = (long long)height - first;
    if (left <= 0) return 0;
    const int rows = left > 2LL * full ? full : std::max(1, (full + 7) / 8);
    return int(std::min<long long>(rows, left));
}

struct PngRowWriter::Shared {
    int level, width, height;
    std::string fileName;
    // Opened as the first band goes in, on whichever thread put it there: replacing a file
    // frees the pages the system kept of it, a millisecond for a large picture, which the
    // rows traced meanwhile hide.
    std::FILE* file = nullptr;
    bool opened = false, headed = false;
    std::mutex lock;
    std::condition_variable waiting;           // for the threads: a band in the queue, or the end
    std::condition_variable changed;           // a band filtered or in the file
    std::deque<std::shared_ptr<Band>> queue;   // handed over, not taken by a thread yet
    std::deque<std::shared_ptr<Band>> inOrder; // handed over, not in the file yet
    std::vector<std::thread> threads;
    std::size_t maxThreads = 0, idle = 0, maxInFlight = 2;
    bool stopping = false;
    std::atomic<bool> failed{false};
    uLong adler = 1; // of the filtered bytes in the file so far
    struct Busy {
        Clock::time_point from, to;
        double cpuSeconds;
    };
    std::vector<Busy> busy; // of the threads, a band each
    std::unique_ptr<BandEncoder> inlineEncoder;
    std::shared_ptr<Band> filling, previousBand;
    Bytes lastRow; // the raw row above the band being filled
    // Buffers of bands gone, so that a picture's bands reuse a few pages instead of asking the
    // system for new ones each time.
    std::vector<Buffer> spare;

    // These two with the lock held.
    Buffer reused() {
        if (spare.empty()) return {};
        Buffer b = std::move(spare.back());
        spare.pop_back();
        b.size = 0;
        return b;
    }
    void recycle(Buffer& b) {
        if (b.capacity > 0 && spare.size() < 2 * maxInFlight + 2) spare.push_back(std::move(b));
        b = Buffer();
    }

    Shared(int level, int width, int height, const std::string& fileName)
        : level(level), width(width), height(height), fileName(fileName) {}

    // With the lock held. False when the file can't be opened or take its header, which
    // fails the stream.
    bool open() {
        if (!opened) {
            opened = true;
            file = std::fopen(fileName.c_str(), "wb");
            headed = file && putHeader(file, width, height);
        }
        return headed;
    }

    void start(int count) {
        maxThreads = std::size_t(std::max(count, 0));
        // Enough to keep every thread busy while the caller fills the next band, few enough to
        // bound the memory when compressing is slower than the rows come.
        maxInFlight = maxThreads + 2;
    }

    // The caller's: a thread more when a band waits and none is idle. Rows that come slower
    // than a thread compresses them keep one or two busy, with one zlib state each; the bands
    // after the trace get them all.
    void addThreadIfAllBusy() {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (idle >= queue.size() || threads.size() >= maxThreads) return;
            ++idle; // counted as idle from the start, so that one band starts one thread
        }
        try {
            threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> guard(lock);
            --idle;
            maxThreads = threads.size(); // as many as the system gives
        }
    }

    // Joins the threads; bands not started yet are dropped.
    void stop() {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        waiting.notify_all();
        changed.notify_all();
        for (std::thread& t : threads) t.join();
        threads.clear();
        queue.clear();
    }

    void work() {
        std::unique_ptr<BandEncoder> encoder;
        for (;;) {
            std::shared_ptr<Band> band;
            {
                std::unique_lock<std::mutex> guard(lock);
                waiting.wait(guard, [this] { return stopping || !queue.empty(); });
                if (stopping) return;
                --idle;
                band = std::move(queue.front());
                queue.pop_front();
            }
            // Made for the first band: threads that never get one cost no memory.
            try {
                if (!encoder) encoder = std::make_unique<BandEncoder>(level, width);
            } catch (...) {
            }
            process(*band, encoder.get(), true);
            std::lock_guard<std::mutex> guard(lock);
            ++idle;
        }
    }

    void process(Band& band, BandEncoder* encoder, bool timed) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = timed ? threadCpuSeconds() : 0;
        try {
            if (band.good && encoder && !failed)
                encoder->filterTail(band);
            else
                band.good = false;
        } catch (...) {
            band.good = false;
        }
        std::shared_ptr<Band> previous = std::move(band.previous);
        {
            std::unique_lock<std::mutex> guard(lock);
            band.tailGood = band.good;
            band.tailReady = true;
            changed.notify_all();
            band.out = reused();
            // The band above was taken before this one, so its thread is at it or done.
            if (previous) {
                changed.wait(guard, [&] { return stopping || previous->tailReady; });
                band.good = band.good && !stopping && previous->tailGood;
            }
        }
        try {
            band.good = band.good && !failed &&
                        encoder->compress(band, previous ? &previous->tail : nullptr);
        } catch (...) {
            band.good = false;
        }
        previous.reset();
        std::lock_guard<std::mutex> guard(lock);
        recycle(band.raw);
        band.above = Bytes();
        band.done = true;
        putReadyBands();
        if (timed) busy.push_back({start, Clock::now(), threadCpuSeconds() - cpuStart});
        changed.notify_all();
    }

    // With the lock held: the finished bands at the head of the line go to the file.
    void putReadyBands() {
        while (!inOrder.empty() && inOrder.front()->done) {
            Band& band = *inOrder.front();
            // A stream stopped before its end leaves an old file alone.
            bool good = band.good && !failed && !stopping && open();
            if (good) {
                adler = adler32_combine(adler, band.adler, z_off_t(band.length));
                Buffer& out = band.out;
                if (band.last) {
                    out.reserve(out.size + 4);
                    putBigEndian(out.data() + out.size, std::uint32_t(adler));
                    out.size += 4;
                }
                for (std::size_t at = 0; good && at < out.size; at += CHUNK_BYTES)
                    good = putChunk(file, "IDAT", out.data() + at,
                                    std::min(CHUNK_BYTES, out.size - at));
            }
            if (!good) failed = true;
            recycle(band.out);
            inOrder.pop_front();
        }
    }

    // The caller's: the band filled goes to a thread, or is compressed here without one.
    void handOver(const std::shared_ptr<Band>& band) {
        if (maxThreads > 0) {
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [this] { return failed || inOrder.size() < maxInFlight; });
                inOrder.push_back(band);
                queue.push_back(band);
            }
            waiting.notify_one();
            addThreadIfAllBusy();
            if (!threads.empty()) return;
            std::lock_guard<std::mutex> guard(lock);
            queue.clear(); // no thread could be started: this one compresses
        } else {
            std::lock_guard<std::mutex> guard(lock);
            inOrder.push_back(band);
        }
        if (!inlineEncoder) inlineEncoder = std::make_unique<BandEncoder>(level, width);
        process(*band, inlineEncoder.get(), false);
    }

    // True when every band handed over is in the file.
    bool drain() {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return failed || inOrder.empty(); });
        return !failed;
    }
};

PngRowWriter::PngRowWriter(const std::string& name, int w, int h, int level, int threads)
    : fileName(name), width(w), height(h),
      shared(std::make_unique<Shared>(std::clamp(level, 0, 9), w, h, name)) {
    if (width <= 0 || height <= 0) {
        std::cout << "writePNGFile() -> can't write an empty image to file ["
                  << shownFileName(fileName) << "]." << std::endl;
        ok = false;
        finished = reported = true;
        return;
    }
    shared->start(threads);
}

PngRowWriter::~PngRowWriter() {
    shared->stop();
    if (shared->file) {
        std::fclose(shared->file);
        if (!finished) removePartialOutput(fileName);
    }
}

bool PngRowWriter::good() const {
    return ok && !shared->failed;
}

void PngRowWriter::writeRow(const RGBA* in) {
    if (!ok || written >= height) return;
    if (shared->failed) return fail();
    const std::size_t n = 3 * std::size_t(width);
    if (!shared->filling) {
        auto band = std::make_shared<Band>();
        band->index = bandCount++;
        band->rows = pngBandRowsFrom(width, height, written);
        bandEnd = written + band->rows;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            band->raw = shared->reused();
        }
        band->raw.reserve(std::size_t(band->rows) * n);
        band->raw.size = std::size_t(band->rows) * n;
        band->above = shared->lastRow;
        shared->filling = std::move(band);
    }
    Band& band = *shared->filling;
    unsigned char* p = band.raw.data() + std::size_t(written - (bandEnd - band.rows)) * n;
    for (int x = 0; x < width; ++x, ++in, p += 3) {
        p[0] = in->r;
        p[1] = in->g;
        p[2] = in->b;
    }
    ++written;
    if (written == bandEnd) handOver();
}

void PngRowWriter::handOver() {
    std::shared_ptr<Band> band = std::move(shared->filling);
    const std::size_t n = 3 * std::size_t(width);
    band->last = written == height;
    const unsigned char* end = band->raw.data() + band->raw.size;
    shared->lastRow.assign(end - n, end);
    band->previous = std::move(shared->previousBand);
    shared->previousBand = band;
    shared->handOver(std::move(band));
}

bool PngRowWriter::finish() {
    if (ok && !finished) {
        if (written != height || !shared->drain()) {
            fail();
        } else {
            shared->stop();
            if (!putChunk(shared->file, "IEND", nullptr, 0)) {
                fail();
            } else {
                // Buffered data reaches the disk only here; a full disk shows up now.
                const bool closed = std::fclose(shared->file) == 0;
                shared->file = nullptr;
                finished = true;
                if (!closed) {
                    removePartialOutput(fileName);
                    ok = false;
                }
            }
        }
    }
    if (!ok && !reported) {
        std::cout << "writePNGFile() -> can't write file [" << shownFileName(fileName) << "]."
                  << std::endl;
        reported = true;
    }
    return ok;
}

double PngRowWriter::threadSecondsBefore(Clock::time_point moment) const {
    std::lock_guard<std::mutex> guard(shared->lock);
    double seconds = 0;
    // A band under way at the moment counts by the share of its time before it.
    for (const Shared::Busy& b : shared->busy) {
        if (b.to <= moment)
            seconds += b.cpuSeconds;
        else if (b.from < moment)
            seconds += b.cpuSeconds * std::chrono::duration<double>(moment - b.from) /
                       std::chrono::duration<double>(b.to - b.from);
    }
    return seconds;
}

// The message waits for finish(), so that it comes where a file written at the end would give
// it: after the run's report.
void PngRowWriter::fail() {
    if (!ok && finished) return;
    ok = false;
    finished = true;
    shared->stop();
    shared->filling.reset();
    shared->previousBand.reset();
    // A file that could not be opened was never truncated: whatever stands there stays.
    if (shared->file) {
        std::fclose(shared->file);
        shared->file = nullptr;
        removePartialOutput(fileName);
    }
}

bool writePNGFile(const RGBApixmap& image, const std::string& fileName, int level, int threads) {
    const int cols = image.getNumCols(), rows = image.getNumRows();
    PngRowWriter writer(fileName, cols, rows, level, threads);
    for (int r = rows - 1; r >= 0 && writer.good(); --r)
        writer.writeRow(image.getPixels() + std::size_t(r) * std::size_t(cols));
    return writer.finish();
}
